/*
 * Routes pauses and time limits through two process-wide functions behind one mutex; an empty one
 * means the real sleep or the nominal limit. The setters swap a function in and hand back the old
 * one, which RecordingClock keeps and restores when it ends. Clocks that overlap must therefore
 * end in the reverse order of their making, or the first one's sleeper would be put back after it
 * is gone.
 */
#include "core/util/clock.hpp"

#include <mutex>
#include <thread>

namespace karv {
namespace {

struct Hooks {
    std::mutex mutex;
    Sleeper sleeper;
    TimeLimitScale scale;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

} // namespace

void pause_for(std::chrono::milliseconds duration) {
    Sleeper sleeper;
    {
        std::lock_guard lock(hooks().mutex);
        // Copied out so that the lock is free during the call: a long sleep would otherwise block
        // other threads, and a sleeper that calls set_sleeper would deadlock.
        sleeper = hooks().sleeper;
    }
    if (sleeper)
        sleeper(duration);
    else
        std::this_thread::sleep_for(duration);
}

std::chrono::milliseconds time_limit(std::chrono::milliseconds nominal) {
    TimeLimitScale scale;
    {
        std::lock_guard lock(hooks().mutex);
        scale = hooks().scale;
    }
    return scale ? scale(nominal) : nominal;
}

Sleeper set_sleeper(Sleeper sleeper) {
    std::lock_guard lock(hooks().mutex);
    std::swap(sleeper, hooks().sleeper);
    return sleeper;
}

TimeLimitScale set_time_limit_scale(TimeLimitScale scale) {
    std::lock_guard lock(hooks().mutex);
    std::swap(scale, hooks().scale);
    return scale;
}

struct RecordingClock::State {
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> pauses;
};

RecordingClock::RecordingClock(std::optional<std::chrono::milliseconds> every_limit)
    : state_(std::make_shared<State>()) {
    // The lambda shares ownership of the state, so a copy that another thread took in pause_for
    // can still record after this clock is gone.
    previous_sleeper_ = set_sleeper([state = state_](std::chrono::milliseconds d) {
        std::lock_guard lock(state->mutex);
        state->pauses.push_back(d);
    });
    previous_scale_ = set_time_limit_scale(
        every_limit
            ? TimeLimitScale([limit = *every_limit](std::chrono::milliseconds) { return limit; })
            : TimeLimitScale());
}

RecordingClock::~RecordingClock() {
    set_sleeper(std::move(previous_sleeper_));
    set_time_limit_scale(std::move(previous_scale_));
}

std::vector<std::chrono::milliseconds> RecordingClock::pauses() const {
    std::lock_guard lock(state_->mutex);
    return state_->pauses;
}

} // namespace karv
