#pragma once
// Click handlers the window frame shares with the pages.

#include <memory>

namespace karv::gui {

class Karv;

// Opens the new-machine dialog with an empty input ("menu-new", and the Machines page's "new").
void on_new_machine_click(const std::weak_ptr<Karv>& handle);
// Re-selects the current page, which re-reads it ("menu-refresh" and every page's Refresh).
void on_refresh_click(const std::weak_ptr<Karv>& handle);

} // namespace karv::gui
