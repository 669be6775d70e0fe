#pragma once
// Click handlers of the window frame; the first two are shared with the pages, and the key
// bindings do what the header's buttons do. Each acts only while the view lives.

#include "gui/worker/page.hpp"

#include <memory>

namespace karv::gui {

class Karv;

// Opens the new-machine dialog with an empty input ("menu-new", and the Machines page's "new").
void on_new_machine_click(const std::weak_ptr<Karv>& handle);
// Re-selects the current page, which re-reads it ("menu-refresh" and every page's Refresh).
void on_refresh_click(const std::weak_ptr<Karv>& handle);
// Asks whether to shut WSL down ("menu-shutdown").
void on_shutdown_click(const std::weak_ptr<Karv>& handle);
// The text size one step larger, one step smaller, or back to 1.0 ("zoom-in", "zoom-out",
// "zoom-reset").
void on_zoom_in_click(const std::weak_ptr<Karv>& handle);
void on_zoom_out_click(const std::weak_ptr<Karv>& handle);
void on_zoom_reset_click(const std::weak_ptr<Karv>& handle);
// Shows the tab's page and reads it (the current page's tab reads it again).
void on_tab_click(const std::weak_ptr<Karv>& handle, Page page);

} // namespace karv::gui
