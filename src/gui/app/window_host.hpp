#pragma once
// The root view's event loop is the window's: redraws, timers and tasks go to the window, and
// the path choosers are the system's.

#include "gui/app/ui_host.hpp"
#include "gui/toolkit/path_picker.hpp"
#include "gui/toolkit/window.hpp"

#include <memory>

namespace karv::gui {

class WindowUiHost : public UiHost {
  public:
    WindowUiHost(Window& window, std::unique_ptr<PathPicker> picker)
        : window_(window), picker_(std::move(picker)) {}

    void request_redraw() override { window_.request_redraw(); }
    void start_timer(std::chrono::milliseconds delay, std::function<void()> task) override {
        window_.start_timer(delay, std::move(task));
    }
    void post(std::function<void()> task) override { window_.post(std::move(task)); }
    PathPicker& path_picker() override { return *picker_; }

  private:
    Window& window_;
    std::unique_ptr<PathPicker> picker_;
};

} // namespace karv::gui
