#pragma once
// What the root view needs of the window's event loop: a redraw, a one-shot timer, tasks on
// the UI thread and the system's path choosers. The window implements it on its loop; tests on
// a manual clock.

#include "gui/toolkit/path_picker.hpp"

#include <chrono>
#include <functional>

namespace karv::gui {

class UiHost {
  public:
    virtual ~UiHost() = default;
    // Asks for one frame; requests made before it is drawn fold into one. UI thread only.
    virtual void request_redraw() = 0;
    // Runs `task` on the UI thread once, after `delay`. UI thread only.
    virtual void start_timer(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Runs `task` on the UI thread soon; callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    // The file and folder choosers; their answers arrive on the UI thread.
    virtual PathPicker& path_picker() = 0;
};

} // namespace karv::gui
