#pragma once
// One of the root view's text fields placed in a page or a dialog: the keys it takes change it
// and redraw the window, and nothing happens once the view is gone.

#include "gui/app/karv.hpp"
#include "gui/toolkit/element.hpp"

#include <memory>

namespace karv::gui {

// `field` names the member, e.g. `&Karv::memory_input`.
Element render_text_field(const Karv& view, const std::weak_ptr<Karv>& handle,
                          TextField Karv::*field);

} // namespace karv::gui
