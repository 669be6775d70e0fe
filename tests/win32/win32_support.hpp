#pragma once
// Shared pieces of the Windows tests: the child program, scratch folders and karv.exe against
// the simulated tools.

#include "core/process/runner.hpp"
#include "core/text/path_text.hpp"
#include "core/util/temp_dir.hpp"
#include "support/fake_host.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace karv::win32_test {

// The child program of the process tests (see child/main.cpp for its steps).
inline std::string child_exe() {
    return KARV_WIN32_CHILD_EXE;
}

// A name no other test (or earlier run) uses, for registry keys and credentials.
inline std::string unique_name(const std::string& prefix) {
    std::random_device rd;
    return prefix + std::to_string(rd()) + std::to_string(rd());
}

// A fresh folder in the user's temporary folder, removed with the object.
inline TempDir scratch_dir() {
    auto dir = TempDir::create("karv-w32-");
    if (!dir.ok())
        ADD_FAILURE() << "scratch folder: " << dir.error().text();
    return std::move(dir).value();
}

// karv.exe in its build folder. It takes the simulated tools that stand for Windows' own programs
// from the Wine prefix's system folder, where scripts/wine.sh puts them, and the others from PATH.
inline RunOutput karv_exe(const std::vector<std::string>& args) {
    Args argv{KARV_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    auto out = run_captured(argv);
    EXPECT_TRUE(out.ok()) << out.error().text();
    return out.ok() ? std::move(out).value() : RunOutput{};
}

// The path on drive C: through the share of that drive at `server`, "\\server\c$\…", behind
// `prefix` ("\\?\UNC\" or "\\.\UNC\" in place of "\\") when one is given; none when the path is
// on another drive or the share is not there (scripts/wine.sh gives Wine's prefix
// "\\localhost\c$" and "\\127.0.0.1\c$").
inline std::optional<std::string> share_spelling(const std::filesystem::path& path,
                                                 const std::string& server,
                                                 const std::string& prefix = "\\\\") {
    auto text = path_text(path);
    auto share = "\\\\" + server + "\\c$\\";
    std::error_code ec;
    if (text.size() < 3 || (text.substr(0, 3) != "C:\\" && text.substr(0, 3) != "c:\\") ||
        !std::filesystem::exists(path_from_utf8(share), ec))
        return std::nullopt;
    return prefix + server + "\\c$\\" + text.substr(3);
}

// The first call of a tool that a detached start makes, waited for up to ten seconds; empty
// when none came.
inline std::vector<std::string> first_call_of(const test::FakeHost& host, const std::string& tool) {
    for (int i = 0; i < 500; ++i) {
        auto calls = host.calls_of(tool);
        if (!calls.empty())
            return calls.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

} // namespace karv::win32_test
