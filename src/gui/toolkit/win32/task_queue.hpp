#pragma once
// Tasks handed to the UI thread from any thread: queued under a lock, and the window's loop is
// woken with a message. A queue outlives its window in the hands of other threads (a path
// picker still open); tasks posted after the window is gone are dropped.

#include <windows.h>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace karv::gui::win32 {

// The message that tells the window's loop to run the queued tasks.
constexpr UINT task_message = WM_APP + 1;

class TaskQueue {
  public:
    void attach(HWND window);
    void detach();
    void push(std::function<void()> task);
    std::vector<std::function<void()>> take();

  private:
    std::mutex mutex_;
    HWND window_ = nullptr;
    std::vector<std::function<void()>> tasks_;
};

} // namespace karv::gui::win32
