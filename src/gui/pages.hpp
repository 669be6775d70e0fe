#pragma once
// The six page bodies the window frame places under its tabs. Each is drawn from the root view's
// state on every redraw; its click handlers hold the weak handle and act only while the view
// lives.

#include "gui/toolkit/element.hpp"

#include <limits>
#include <memory>

namespace karv::gui {

class Karv;

// The machine table builds no more rows than a window `window_height` high can show.
Element render_machines_page(const Karv& view, const std::weak_ptr<Karv>& handle,
                             float window_height = std::numeric_limits<float>::infinity());
Element render_network_page(const Karv& view, const std::weak_ptr<Karv>& handle);
Element render_usb_page(const Karv& view, const std::weak_ptr<Karv>& handle);
Element render_tasks_page(const Karv& view, const std::weak_ptr<Karv>& handle);
Element render_disks_page(const Karv& view, const std::weak_ptr<Karv>& handle);
Element render_settings_page(const Karv& view, const std::weak_ptr<Karv>& handle);

} // namespace karv::gui
