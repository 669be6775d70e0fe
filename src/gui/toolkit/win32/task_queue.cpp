#include "gui/toolkit/win32/task_queue.hpp"

namespace karv::gui::win32 {

void TaskQueue::attach(HWND window) {
    std::lock_guard lock(mutex_);
    window_ = window;
}

void TaskQueue::detach() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
    tasks_.clear();
}

void TaskQueue::push(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (window_ == nullptr)
        return;
    bool wake = tasks_.empty();
    tasks_.push_back(std::move(task));
    // One message wakes the loop for every task queued before it runs.
    if (wake)
        PostMessageW(window_, task_message, 0, 0);
}

std::vector<std::function<void()>> TaskQueue::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(tasks_, {});
}

} // namespace karv::gui::win32
