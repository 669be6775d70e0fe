#pragma once
// The Settings page's click handlers that other parts of the window reach.

#include <memory>
#include <string>

namespace karv::gui {

class Karv;

// Makes `option` the networking mode of the form ("nat" or "mirrored"), then asks for a redraw.
void on_choice_click(const std::weak_ptr<Karv>& handle, std::string option);

} // namespace karv::gui
