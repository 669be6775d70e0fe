#pragma once
// The download's progress line on a terminal: a 30-cell bar when the size is known, a spinner
// otherwise, redrawn in place at most 20 times a second and only as the transfer advances.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace karv {

class ProgressBar {
  public:
    using Clock = std::chrono::steady_clock;
    using Writer = std::function<void(std::string_view)>;
    using Now = std::function<Clock::time_point()>;

    // Draws on standard error when it is a terminal, else draws nothing.
    ProgressBar(std::string message, std::optional<std::uint64_t> total);
    // Draws through `write` (tests), with the clock `now`.
    ProgressBar(std::string message, std::optional<std::uint64_t> total, Writer write, Now now);

    void advance(std::uint64_t bytes);
    // Removes the line from the terminal (the transfer is complete).
    void finish_and_clear();
    // Leaves the line as drawn and moves to the next line (the transfer failed).
    void abandon();

  private:
    void draw(bool force);

    std::string message_;
    std::optional<std::uint64_t> total_;
    Writer write_;
    Now now_;
    std::uint64_t position_ = 0;
    Clock::time_point start_;
    std::optional<Clock::time_point> last_draw_;
    std::size_t drawn_width_ = 0;
    unsigned spinner_step_ = 0;
    bool done_ = false;
};

// The pieces of the bar's template "{msg} [{bar:30}] {bytes}/{total_bytes}
// {binary_bytes_per_sec} {eta}" and of the spinner's "{spinner} {msg}".
std::string bar_cells(std::uint64_t position, std::uint64_t total);
std::string binary_bytes(std::uint64_t bytes);
std::string eta_text(std::chrono::seconds left);
std::string bar_line(std::string_view message, std::uint64_t position, std::uint64_t total,
                     std::chrono::duration<double> elapsed);
std::string spinner_line(std::string_view message, unsigned step);

} // namespace karv
