#pragma once
// Waiting, in one place: the pauses operations make between attempts and the time limits they
// give child programs. Tests install their own sleeper (which records the pauses instead of
// sleeping) and shorten the limits, so that nothing in a test waits for seconds.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace karv {

using Sleeper = std::function<void(std::chrono::milliseconds)>;
// Maps a nominal time limit to the one actually used.
using TimeLimitScale = std::function<std::chrono::milliseconds(std::chrono::milliseconds)>;

// Sleeps the calling thread for the duration through the installed sleeper (the real sleep
// when none is installed).
void pause_for(std::chrono::milliseconds duration);
// The time limit to give a child for a nominal one (the nominal one unless a test shortened it).
std::chrono::milliseconds time_limit(std::chrono::milliseconds nominal);

// Install for the whole process (all threads); an empty function restores the real behaviour.
// Each returns what it replaced.
Sleeper set_sleeper(Sleeper sleeper);
TimeLimitScale set_time_limit_scale(TimeLimitScale scale);

// For tests: records every pause instead of sleeping, and optionally makes every time limit
// the given one, while it lives.
class RecordingClock {
  public:
    explicit RecordingClock(std::optional<std::chrono::milliseconds> every_limit = std::nullopt);
    ~RecordingClock();
    RecordingClock(const RecordingClock&) = delete;
    RecordingClock& operator=(const RecordingClock&) = delete;

    // The pauses made so far, in order.
    std::vector<std::chrono::milliseconds> pauses() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
    Sleeper previous_sleeper_;
    TimeLimitScale previous_scale_;
};

} // namespace karv
