// Weak stand-ins for the window frame's shared click handlers, so that the page tests link
// before the frame defines them; the frame's own definitions take their place once linked.

#include "gui/app/frame_actions.hpp"
#include "gui/app/karv.hpp"
#include "gui/app/prompts.hpp"

namespace karv::gui {

// Reads the current page again, as the frame's Refresh does.
[[gnu::weak]] void on_refresh_click(const std::weak_ptr<Karv>& handle) {
    if (auto karv = handle.lock())
        karv->select_page(karv->page);
}

// The image prompt needs the window's path picker: nothing to do here.
[[gnu::weak]] void on_mount_image_click(const std::weak_ptr<Karv>&) {}

} // namespace karv::gui
