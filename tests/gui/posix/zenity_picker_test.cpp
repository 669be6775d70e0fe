#include "fake_painter.hpp"

#include "gui/toolkit/path_picker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace karv::gui {
namespace {

// A window whose task queue may be filled from the picker's thread.
class PostingWindow : public testing::FakeWindow {
  public:
    void post(std::function<void()> task) override {
        std::lock_guard lock(mutex);
        posted.push_back(std::move(task));
    }
    // Runs the first posted task once it arrives (up to 10 s).
    bool run_posted() {
        for (int i = 0; i < 1000; ++i) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex);
                if (!posted.empty()) {
                    task = std::move(posted.front());
                    posted.erase(posted.begin());
                }
            }
            if (task) {
                task();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::mutex mutex;
};

// A zenity of our own first on PATH: it logs its arguments, prints `output` and exits `status`.
struct ZenityPickerTest : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("karv-zenity-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";

    ZenityPickerTest() { std::filesystem::create_directories(dir); }
    ~ZenityPickerTest() override {
        setenv("PATH", old_path.c_str(), 1);
        std::filesystem::remove_all(dir);
    }
    void fake_zenity(const std::string& output, int status) {
        auto script = dir / "zenity";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '"
                              << (dir / "args").string() << "'\nprintf '%s' '" << output
                              << "'\necho 'Gtk-WARNING: no theme' >&2\nexit " << status << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", dir.c_str(), 1);
    }
    std::string args() {
        std::ifstream in(dir / "args");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    PathAnswer ask(const std::function<void(PathPicker&, std::function<void(PathAnswer)>)>& how) {
        PostingWindow window;
        auto picker = system_path_picker(window);
        std::optional<PathAnswer> answer;
        how(*picker, [&](PathAnswer a) { answer = std::move(a); });
        EXPECT_TRUE(window.run_posted());
        return answer.value_or(PathAnswer{PickCancelled{}});
    }
};

TEST_F(ZenityPickerTest, SaveProposesTheNameInTheStartFolderAndAnswersThePath) {
    fake_zenity("/home/me/backups/alpha 1.tar\n", 0);
    PathAnswer answer = ask([](PathPicker& p, auto done) {
        p.pick_save({"/home/me/work", "alpha.tar"}, std::move(done));
    });
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(answer));
    EXPECT_EQ(std::get<std::vector<std::string>>(answer),
              std::vector<std::string>{"/home/me/backups/alpha 1.tar"});
    EXPECT_EQ(args(), "--file-selection\n--save\n--filename=/home/me/work/alpha.tar\n");
}

TEST_F(ZenityPickerTest, FolderChoiceAndCancellation) {
    fake_zenity("", 1);
    PathAnswer answer = ask([](PathPicker& p, auto done) {
        p.pick_open({.files = false, .directories = true}, std::move(done));
    });
    EXPECT_TRUE(std::holds_alternative<PickCancelled>(answer));
    EXPECT_EQ(args(), "--file-selection\n--directory\n");
}

TEST_F(ZenityPickerTest, FailingOrMissingZenityIsAFailureAnswer) {
    fake_zenity("", 255);
    PathAnswer failed = ask([](PathPicker& p, auto done) { p.pick_open({}, std::move(done)); });
    ASSERT_TRUE(std::holds_alternative<Error>(failed));
    EXPECT_NE(std::get<Error>(failed).text().find("Gtk-WARNING"), std::string::npos);

    setenv("PATH", (dir / "empty").c_str(), 1);
    PathAnswer missing = ask([](PathPicker& p, auto done) { p.pick_open({}, std::move(done)); });
    ASSERT_TRUE(std::holds_alternative<Error>(missing));
    EXPECT_NE(std::get<Error>(missing).text().find("zenity is not installed"), std::string::npos);
}

} // namespace
} // namespace karv::gui
