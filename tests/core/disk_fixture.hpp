#pragma once
// A simulated host for the disk and backup operations: distributions registered through the
// simulated wsl.exe (with their users and an ext4.vhdx of a chosen size), the report lines of
// this thread, and the wsl.exe calls in order.

#include "core/registry/registry.hpp"
#include "core/report.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace karv::test {

using Calls = std::vector<std::vector<std::string>>;

class DiskTest : public ::testing::Test {
  protected:
    FakeHost host;
    std::vector<std::string> reports;

    void SetUp() override {
        previous_sink_ = set_report_sink([this](std::string_view text, std::string_view end) {
            EXPECT_EQ(end, "\n");
            reports.emplace_back(text);
        });
    }
    void TearDown() override { set_report_sink(std::move(previous_sink_)); }

    // A backup as the simulated wsl.exe exports it, holding these users.
    std::filesystem::path write_backup(const std::filesystem::path& file,
                                       std::map<std::string, std::string> users,
                                       const std::string& kind = "tar") const {
        nlohmann::json doc = {{"karv-fake-export", kind}, {"name", "x"}, {"users", users}};
        write_file(file, doc.dump());
        return file;
    }

    // Registers a distribution whose disk lives in `folder` (default: outside the data folder)
    // with a disk of `disk_size` bytes; uid 1000 is box.
    std::filesystem::path add_distro(const std::string& name, const std::string& state = "Stopped",
                                     std::filesystem::path folder = {},
                                     std::uintmax_t disk_size = 4096) {
        if (folder.empty())
            folder = host.root / "disks" / name;
        auto backup = write_backup(host.root / "seed-backup.tar", {{"0", "root"}, {"1000", "box"}});
        auto out = host.run_tool(
            "wsl.exe", {"--import", name, folder.string(), backup.string(), "--version", "2"});
        EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
        std::filesystem::resize_file(folder / "ext4.vhdx", disk_size);
        if (state != "Stopped")
            set_state(name, state);
        clear_calls();
        return folder;
    }

    nlohmann::json distros() const {
        return nlohmann::json::parse(read_file(host.state / "distros.json"));
    }
    nlohmann::json distro(const std::string& name) const {
        for (const auto& d : distros())
            if (d["name"] == name)
                return d;
        return nullptr;
    }
    void set_state(const std::string& name, const std::string& state) const {
        auto all = distros();
        for (auto& d : all)
            if (d["name"] == name)
                d["state"] = state;
        write_file(host.state / "distros.json", all.dump());
    }
    void clear_calls() const {
        std::error_code ec;
        std::filesystem::remove(host.state / "calls.log", ec);
    }

    // The wsl.exe calls, each without the program's name.
    Calls wsl_calls() const {
        Calls out;
        for (auto call : host.calls_of("wsl.exe")) {
            call.erase(call.begin());
            out.push_back(std::move(call));
        }
        return out;
    }
    std::size_t prompts() const { return host.calls_of("uac.exe").size(); }
    // What is left in the temporary folder.
    std::vector<std::string> temp_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(host.temp))
            names.push_back(entry.path().filename().string());
        return names;
    }

  private:
    std::optional<ReportSink> previous_sink_;
};

template <class T> void expect_error(const Result<T>& result, const std::string& text) {
    ASSERT_FALSE(result.ok()) << "expected the error: " << text;
    EXPECT_EQ(result.error().text(), text);
}

} // namespace karv::test
