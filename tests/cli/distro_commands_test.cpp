// The distribution subcommands and the exit statuses, through the real karv executable against
// the simulated Windows host.

#include "support/fake_host.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace karv {
namespace {

namespace fs = std::filesystem;

class DistroCommands : public ::testing::Test {
  protected:
    test::FakeHost host;

    void edit_distros(const std::function<void(nlohmann::json&)>& change) {
        auto distros = nlohmann::json::parse(test::read_file(host.state / "distros.json"));
        for (auto& d : distros)
            change(d);
        test::write_file(host.state / "distros.json", distros.dump());
    }

    bool called(const std::vector<std::string>& call) const {
        auto calls = host.calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

std::string thin(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "\u2500";
    return out;
}

std::string thick(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "\u2550";
    return out;
}

TEST_F(DistroCommands, ListWithoutDistributionsPrintsOnlyItsMessage) {
    auto out = host.run_karv({"list"});
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.stdout_text, "No WSL distributions registered.\n");
    EXPECT_EQ(out.stderr_text, "");
}

TEST_F(DistroCommands, ListWithoutWslIsAnErrorNotAnEmptyList) {
    host.set_env("PATH", host.root.string());
    auto out = host.run_karv({"list"});
    EXPECT_EQ(out.exit_code, 1);
    EXPECT_EQ(out.stdout_text, "");
    EXPECT_EQ(out.stderr_text, "error: wsl.exe not found \u2014 is WSL installed?\n");
}

TEST_F(DistroCommands, ListPrintsTheTableAndTheDefaultMarkerLine) {
    host.import_distribution("dev", true);
    host.import_distribution("other", false);
    host.set_running("dev");
    auto out = host.run_karv({"list"});
    EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
    EXPECT_EQ(out.stdout_text, thin(37) + "\n" + " Name    State     Version   Managed \n" +
                                   thick(37) + "\n" + " dev *   Running   2         yes     \n" +
                                   thin(37) + "\n" + " other   Stopped   2         no      \n" +
                                   thin(37) + "\n" + "* default distribution\n");
}

TEST_F(DistroCommands, TheMarkerLineFollowsATableWithoutDefault) {
    host.import_distribution("dev", false);
    edit_distros([](nlohmann::json& d) { d["is_default"] = false; });
    auto out = host.run_karv({"list"});
    EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
    EXPECT_NE(out.stdout_text.find(" dev    Stopped   2         no      \n"), std::string::npos)
        << out.stdout_text;
    EXPECT_TRUE(out.stdout_text.ends_with(thin(36) + "\n* default distribution\n"))
        << out.stdout_text;
}

// Han, kana and emoji take two columns of a terminal and a combining accent none: the rows
// line up by what the terminal shows, not by characters.
TEST_F(DistroCommands, ListLinesUpWideCharactersAndCombiningMarks) {
    host.import_distribution("\u5c71\u7530", true);                          // 山田
    host.import_distribution("\u65e5\u672c\u8a9e\u30c6\u30b9\u30c8", false); // 日本語テスト
    host.import_distribution("\U0001F600", true);                            // 😀
    host.import_distribution("Jose\u0301", false);                           // José
    auto out = host.run_karv({"list"});
    EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
    EXPECT_EQ(out.stdout_text,
              thin(44) + "\n" + " Name           State     Version   Managed \n" + thick(44) +
                  "\n" + " \u5c71\u7530 *         Stopped   2         yes     \n" + thin(44) +
                  "\n" + " \u65e5\u672c\u8a9e\u30c6\u30b9\u30c8   Stopped   2         no      \n" +
                  thin(44) + "\n" + " \U0001F600             Stopped   2         yes     \n" +
                  thin(44) + "\n" + " Jose\u0301           Stopped   2         no      \n" +
                  thin(44) + "\n" + "* default distribution\n");
}

TEST_F(DistroCommands, InfoOfARunningDistributionAndOfAnUnknownName) {
    auto folder = host.import_distribution("dev", true);
    host.set_running("dev");
    auto out = host.run_karv({"info", "dev"});
    EXPECT_EQ(out.exit_code, 0) << out.stderr_text;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.stdout_text.size();) {
        auto end = out.stdout_text.find('\n', at);
        lines.push_back(out.stdout_text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 11u) << out.stdout_text;
    EXPECT_EQ(lines[0], "Name             dev (default)");
    EXPECT_EQ(lines[1], "State            Running");
    EXPECT_EQ(lines[3], "Managed by karv  yes");
    EXPECT_EQ(lines[5], "Release          Ubuntu 24.04.1 LTS");
    EXPECT_EQ(lines[6], "Address          172.20.0.2");
    EXPECT_EQ(lines[7], "Disk             " + (folder / "ext4.vhdx").string());
    EXPECT_TRUE(lines[8].starts_with("Disk size        ")) << lines[8];
    EXPECT_TRUE(lines[9].starts_with("Used inside      2.00 GB of ")) << lines[9];
    EXPECT_TRUE(lines[9].ends_with(" (1%)")) << lines[9];
    EXPECT_TRUE(lines[10].starts_with("Default user id  ")) << lines[10];

    out = host.run_karv({"info", "ghost"});
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.stdout_text, "Name             ghost\n"
                               "State            Stopped\n"
                               "WSL version      2\n"
                               "Managed by karv  no\n"
                               "From the Store   no\n"
                               "Default user id  0\n");
}

TEST_F(DistroCommands, TheFirstFailingNameEndsTheCommandWithOneErrorLine) {
    host.import_distribution("a", false);
    host.import_distribution("c", false);
    host.set_running("a");
    host.set_running("c");
    auto out = host.run_karv({"stop", "a", "ghost", "c"});
    EXPECT_EQ(out.exit_code, 1);
    EXPECT_EQ(out.stderr_text, "error: ghost: not registered\n");
    EXPECT_TRUE(called({"wsl.exe", "--terminate", "a"}));
    EXPECT_FALSE(called({"wsl.exe", "--terminate", "c"}));
}

TEST_F(DistroCommands, NoNamesDoNothingAndSucceed) {
    for (const char* command : {"create", "start", "stop", "delete"}) {
        auto out = host.run_karv({command});
        EXPECT_EQ(out.exit_code, 0) << command;
        EXPECT_EQ(out.stdout_text, "") << command;
        EXPECT_EQ(out.stderr_text, "") << command;
    }
    EXPECT_TRUE(host.calls().empty());
}

// The parser's own outcomes, through the executable: streams and statuses.
TEST_F(DistroCommands, ParserOutcomesReachTheirStreamsWithTheirStatuses) {
    auto out = host.run_karv({});
    EXPECT_EQ(out.exit_code, 2);
    EXPECT_EQ(out.stdout_text, "");
    EXPECT_TRUE(out.stderr_text.starts_with("Manage Ubuntu WSL virtual machines.\n"));

    out = host.run_karv({"-V"});
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.stdout_text, "karv 0.3.0\n");
    EXPECT_EQ(out.stderr_text, "");

    out = host.run_karv({"forward", "--help"});
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_NE(out.stdout_text.find("Usage: karv forward <COMMAND>"), std::string::npos);

    out = host.run_karv({"usb"});
    EXPECT_EQ(out.exit_code, 2);
    EXPECT_EQ(out.stdout_text, "");
    EXPECT_NE(out.stderr_text.find("Usage: karv usb <COMMAND>"), std::string::npos);

    // Started by its full path, the program names itself by the file name.
    out = host.run_karv({"list", "-V"});
    EXPECT_EQ(out.exit_code, 2);
    EXPECT_EQ(out.stdout_text, "");
    EXPECT_TRUE(out.stderr_text.starts_with("error: unexpected argument '-V' found\n\n"
                                            "Usage: karv list\n"))
        << out.stderr_text;
    EXPECT_TRUE(host.calls().empty()) << "nothing runs after a usage error";
}

// Two creates of one name at once: one imports, the other finds the name taken, and the
// registered machine keeps the seed that cloud-init reads at its first start.
TEST_F(DistroCommands, TwoCreatesOfOneNameLeaveTheRegisteredMachineItsSeed) {
    test::write_file(host.data_dir() / "cache" / "ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz",
                     "a small stand-in root file system");
    const fs::path seed = host.profile / ".cloud-init" / "dev.user-data";
    for (int round = 0; round < 20; ++round) {
        RunOutput first, second;
        std::thread other([&] { second = host.run_karv({"create", "dev"}); });
        first = host.run_karv({"create", "dev"});
        other.join();

        int succeeded = (first.exit_code == 0) + (second.exit_code == 0);
        EXPECT_EQ(succeeded, 1) << "round " << round << ": " << first.stderr_text << " | "
                                << second.stderr_text;
        for (const auto* run : {&first, &second})
            if (run->exit_code != 0)
                EXPECT_EQ(run->stderr_text, "error: dev: already registered\n")
                    << "round " << round;
        ASSERT_TRUE(fs::is_regular_file(host.data_dir() / "dev" / "ext4.vhdx")) << round;
        ASSERT_TRUE(fs::is_regular_file(seed)) << "round " << round << ": the seed is gone";
        EXPECT_NE(test::read_file(seed).find("hostname=dev"), std::string::npos);

        auto removed = host.run_tool("wsl.exe", {"--unregister", "dev"});
        ASSERT_EQ(removed.exit_code, 0) << removed.stderr_text;
        fs::remove(seed);
        fs::remove_all(host.data_dir() / "dev");
    }
}

} // namespace
} // namespace karv
