#pragma once
// The second writer of settings.json (tests/settings_writer) as a child process of a test. It is
// ended when the test lets go of it, also when an assertion failed halfway.

#include "core/platform/process.hpp"
#include "core/text/path_text.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace karv::test {

class SettingsWriter {
  public:
    // Starts the writer with these arguments; the environment is the test's (its data folder).
    explicit SettingsWriter(std::vector<std::string> args) {
        platform::LaunchRequest request;
        request.argv = {KARV_SETTINGS_WRITER_EXE};
        request.argv.insert(request.argv.end(), args.begin(), args.end());
        request.stdio = platform::StdioMode::Null;
        auto launched = platform::launch(request);
        child_ = std::move(launched.child);
        EXPECT_TRUE(child_.has_value()) << launched.failure.text;
    }
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;
    ~SettingsWriter() {
        if (child_ && running())
            child_->terminate();
        (void)finish();
    }

    bool running() {
        if (!child_)
            return false;
        auto state = child_->try_wait();
        return state.ok() && !state->has_value();
    }
    // Waits for the writer's end; its exit code, or none when it could not be had.
    std::optional<std::int32_t> finish() {
        if (!child_)
            return std::nullopt;
        auto code = child_->wait();
        child_.reset();
        if (!code.ok())
            return std::nullopt;
        return *code;
    }

  private:
    std::optional<platform::ChildProcess> child_;
};

// A writer that holds `lock_file` until released: "<lock_file>.held" tells it holds it,
// "<lock_file>.release" lets it go. Released and ended when the test lets go of it.
class LockHolder {
  public:
    explicit LockHolder(const std::filesystem::path& lock_file)
        : lock_file_(lock_file), writer_({"hold", path_text(lock_file), "15"}) {}
    ~LockHolder() { release(); }

    // Waits until the holder holds the lock (false when it never did within 30 s).
    bool wait_until_held() {
        auto held = lock_file_;
        held += ".held";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(held)) {
            if (!writer_.running() || std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void release() {
        auto release = lock_file_;
        release += ".release";
        std::ofstream(release) << "go";
        (void)writer_.finish();
    }

  private:
    std::filesystem::path lock_file_;
    SettingsWriter writer_;
};

} // namespace karv::test
