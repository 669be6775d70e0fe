#pragma once
// The layout the system pages share: the page skeleton (toolbar, hint line, a body that clips),
// the option chips of a choice, and a labelled input row of a form.

#include "gui/toolkit/element.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace karv::gui {

class Karv;

// A column filling its parent: the toolbar, the hint line, then the body, which takes the
// remaining height and clips what does not fit (pages never scroll).
Element page_layout(Element toolbar, Element hint, Element body);

// A button whose id and label are the option; marked with the accent border when the option is
// the current value, byte for byte. Its click reports the option to the Settings page.
Element choice_button(std::string option, std::string_view current,
                      const std::weak_ptr<Karv>& handle);

// A form row: the label, then a 280 px box holding the field's view.
Element system_labelled_row(std::string label, Element field);

} // namespace karv::gui
