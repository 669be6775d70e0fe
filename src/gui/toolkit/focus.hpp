#pragma once
// A focus handle: the keyboard focus of one control (a text field). An element tied to a handle
// gives it the focus when the mouse is pressed on it; the Ui moves the focus, the owner asks
// whether it holds it while drawing.

#include <memory>

namespace karv::gui {

class FocusHandle {
  public:
    FocusHandle() : state_(std::make_shared<State>()) {}

    bool is_focused() const { return state_->focused; }

    friend bool operator==(const FocusHandle& a, const FocusHandle& b) {
        return a.state_ == b.state_;
    }

  private:
    friend class FocusTracker;
    struct State {
        bool focused = false;
    };
    std::shared_ptr<State> state_;
};

// Which handle holds the focus; at most one at a time.
class FocusTracker {
  public:
    void focus(const FocusHandle& handle) {
        if (auto old = current_.lock())
            old->focused = false;
        handle.state_->focused = true;
        current_ = handle.state_;
    }
    void blur() {
        if (auto old = current_.lock())
            old->focused = false;
        current_.reset();
    }
    bool holds(const FocusHandle& handle) const { return handle.is_focused(); }
    bool any() const {
        auto current = current_.lock();
        return current && current->focused;
    }

  private:
    std::weak_ptr<FocusHandle::State> current_;
};

} // namespace karv::gui
