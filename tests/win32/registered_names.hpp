#pragma once
// A simulated host whose test registers distributions of its own in the shared registry: each
// one is unregistered again when the test ends, and one left by a run that stopped half way is
// unregistered before it is added.

#include "core/text/path_text.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace karv::win32_test {

class RegisteredNames : public ::testing::Test {
  protected:
    test::FakeHost host;
    std::vector<std::string> names;

    void TearDown() override {
        for (const auto& name : names)
            host.run_tool("wsl.exe", {"--unregister", name});
    }

    // Registers `name` with its disk in a folder of this host, whatever the name holds, or in
    // `folder` as spelled; returns the folder.
    std::filesystem::path add(const std::string& name, std::filesystem::path folder = {}) {
        auto tar = host.root / "rootfs.tar";
        test::write_file(tar, "tar");
        if (folder.empty())
            folder = host.root / "disks" / path_from_utf8(std::to_string(names.size()));
        host.run_tool("wsl.exe", {"--unregister", name});
        auto out = host.run_tool(
            "wsl.exe", {"--import", name, path_text(folder), path_text(tar), "--version", "2"});
        EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
        names.push_back(name);
        return folder;
    }
};

} // namespace karv::win32_test
