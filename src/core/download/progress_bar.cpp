/*
 * Keeps one status line current while bytes arrive. Each draw builds the whole line, a bar with
 * sizes, rate and time left when the total is known or else a spinner, and writes it after a
 * carriage return over the last one. The width drawn is remembered so that a shorter line can
 * blank out the rest of a longer one. The first call of finish_and_clear or abandon ends the
 * drawing, and without a writer nothing is drawn.
 */
#include "core/download/progress_bar.hpp"

#include "core/platform/stderr_console.hpp"

#include <fmt/format.h>

namespace karv {

namespace {

constexpr std::size_t bar_width = 30;
constexpr auto redraw_interval = std::chrono::milliseconds(50); // 20 a second
constexpr std::string_view spinner_glyphs = "|/-\\";

// Terminal columns of UTF-8 text, one per code point.
std::size_t columns(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

std::string bar_cells(std::uint64_t position, std::uint64_t total) {
    std::size_t filled = bar_width;
    // 50 of 100 gives 15 "=", then ">" and 14 blanks. Floating point keeps the product from
    // overflowing 64 bits; if rounding reaches 30, the next check returns a full bar before the
    // subtraction below could wrap.
    if (total > 0 && position < total)
        filled = static_cast<std::size_t>(static_cast<long double>(position) * bar_width / total);
    if (filled >= bar_width)
        return std::string(bar_width, '=');
    return std::string(filled, '=') + ">" + std::string(bar_width - filled - 1, ' ');
}

std::string binary_bytes(std::uint64_t bytes) {
    static constexpr const char* units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024)
        return fmt::format("{} B", bytes);
    // 1536 bytes become "1.50 KiB".
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    return fmt::format("{:.2f} {}", value, units[unit]);
}

std::string eta_text(std::chrono::seconds left) {
    auto s = left.count();
    if (s < 60)
        return fmt::format("{}s", s);
    if (s < 3600)
        return fmt::format("{}m {:02}s", s / 60, s % 60);
    // 3725 seconds give "1h 02m"; the odd 5 seconds are cut off.
    return fmt::format("{}h {:02}m", s / 3600, s % 3600 / 60);
}

std::string bar_line(std::string_view message, std::uint64_t position, std::uint64_t total,
                     std::chrono::duration<double> elapsed) {
    double seconds = elapsed.count();
    // The rate is the average since the start: 10 MiB of 30 MiB after 5 seconds is 2 MiB/s, with
    // 10 seconds left. A zero elapsed time or rate shows 0 instead of dividing by zero.
    double rate = seconds > 0 ? static_cast<double>(position) / seconds : 0;
    std::uint64_t left = position < total ? total - position : 0;
    auto eta = rate > 0 ? std::chrono::seconds(static_cast<std::int64_t>(left / rate))
                        : std::chrono::seconds(0);
    return fmt::format("{} [{}] {}/{} {}/s {}", message, bar_cells(position, total),
                       binary_bytes(position), binary_bytes(total),
                       binary_bytes(static_cast<std::uint64_t>(rate)), eta_text(eta));
}

std::string spinner_line(std::string_view message, unsigned step) {
    return fmt::format("{} {}", spinner_glyphs[step % spinner_glyphs.size()], message);
}

// The delegated constructor gets no writer and so skips its first draw; that draw happens here
// once the writer is set.
ProgressBar::ProgressBar(std::string message, std::optional<std::uint64_t> total)
    : ProgressBar(std::move(message), total, nullptr, [] { return Clock::now(); }) {
    if (platform::stderr_is_terminal())
        write_ = [](std::string_view bytes) { platform::write_stderr(bytes); };
    draw(true);
}

// start_ is initialised by calling now_, which works because now_ is declared before it.
ProgressBar::ProgressBar(std::string message, std::optional<std::uint64_t> total, Writer write,
                         Now now)
    : message_(std::move(message)), total_(total), write_(std::move(write)), now_(std::move(now)),
      start_(now_()) {
    if (write_)
        draw(true);
}

void ProgressBar::advance(std::uint64_t bytes) {
    position_ += bytes;
    draw(false);
}

void ProgressBar::draw(bool force) {
    if (!write_ || done_)
        return;
    auto now = now_();
    // A skipped redraw loses nothing, since advance has already added the bytes to position_.
    if (!force && last_draw_ && now - *last_draw_ < redraw_interval)
        return;
    last_draw_ = now;
    std::string line = total_ ? bar_line(message_, position_, *total_, now - start_)
                              : spinner_line(message_, spinner_step_++);
    std::size_t width = columns(line);
    std::string text = "\r" + line;
    // After a line of 60 columns, one of 57 gets three blanks.
    if (width < drawn_width_)
        text += std::string(drawn_width_ - width, ' ');
    drawn_width_ = width;
    write_(text);
}

void ProgressBar::finish_and_clear() {
    if (!write_ || done_)
        return;
    done_ = true;
    write_("\r" + std::string(drawn_width_, ' ') + "\r");
}

void ProgressBar::abandon() {
    if (!write_ || done_)
        return;
    done_ = true;
    write_("\n");
}

} // namespace karv
