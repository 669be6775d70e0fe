#pragma once
// What the root view needs of the window's event loop: a redraw, a one-shot timer and tasks on
// the UI thread. The window implements it on its loop; tests on a manual clock.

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
};

} // namespace karv::gui
