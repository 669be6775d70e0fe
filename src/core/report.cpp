/*
 * Sends each reported text to the sink of the calling thread, or to standard output when that
 * thread has none. A sink set on one thread gets nothing reported on another, and only the console
 * path takes the shared lock.
 */
#include "core/report.hpp"

#include "core/console_output.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace karv {

namespace {

thread_local std::optional<ReportSink> sink_slot;

std::mutex& stdout_lock() {
    static std::mutex lock;
    return lock;
}

} // namespace

void report(std::string text, std::string_view end) {
    // The slot can be filled and still hold an empty std::function, which would throw when called.
    if (sink_slot && *sink_slot)
        (*sink_slot)(text, end);
    else
        print_report(text, end);
}

void report_line(std::string_view text) {
    report(std::string(text), "\n");
}

// Hands back the previous sink, so a caller can restore it by passing it in again.
std::optional<ReportSink> set_report_sink(std::optional<ReportSink> sink) {
    std::optional<ReportSink> previous = std::move(sink_slot);
    sink_slot = std::move(sink);
    return previous;
}

void print_report(std::string_view text, std::string_view end) {
    std::lock_guard<std::mutex> guard(stdout_lock());
    // A failed write loses the line; the operation goes on.
    write_console(stdout, std::string(text).append(end));
}

} // namespace karv
