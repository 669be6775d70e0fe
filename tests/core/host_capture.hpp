#pragma once
// Test helpers for the host-service tests: report lines captured on this thread, and waiting
// for a program that the code under test started detached.

#include "core/report.hpp"
#include "support/fake_host.hpp"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace karv::test {

// Collects every report line of this thread while it lives.
class CapturedReports {
  public:
    CapturedReports() {
        previous_ = set_report_sink([this](std::string_view text, std::string_view end) {
            text_ += std::string(text) + std::string(end);
        });
    }
    ~CapturedReports() { set_report_sink(std::move(previous_)); }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
    std::optional<ReportSink> previous_;
};

// The calls of a tool, once at least `count` have been logged (a detached start returns before
// the program runs). Gives what is there after a generous deadline, so a test fails instead of
// hanging.
inline std::vector<std::vector<std::string>>
wait_for_calls(const FakeHost& host, const std::string& tool, size_t count = 1) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        auto calls = host.calls_of(tool);
        if (calls.size() >= count || std::chrono::steady_clock::now() > deadline)
            return calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Registers distributions with the simulated wsl.exe: a JSON array of objects with "name",
// "state" ("Running" or "Stopped") and, where it matters, "ipv4" and "files".
inline void write_distros(const FakeHost& host, std::string_view json_array) {
    write_file(host.state / "distros.json", json_array);
}

} // namespace karv::test
