// The window's changes of settings.json beside a command line changing it at the same time: the
// window holds the same lock from the load to the save, so neither loses the other's change, and
// the text size, saved on the UI thread, is skipped rather than waited for while another program
// holds the file.

#include "gui/karv_fixture.hpp"
#include "gui/worker/executor.hpp"
#include "support/settings_writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace karv::gui {
namespace {

namespace fs = std::filesystem;

class SettingsWriters : public test::KarvFixture {};

constexpr int kCliFirstPort = 1000;
constexpr int kCliUpdates = 150;
constexpr int kWindowFirstPort = 20000;

TEST_F(SettingsWriters, TheWindowAndACommandLineLoseNoChangeOfEachOther) {
    test::SettingsWriter cli(
        {"add-forwards", std::to_string(kCliFirstPort), std::to_string(kCliUpdates)});
    // At least 100 rounds, and on for as long as the command line writes.
    int rounds = 0;
    for (; rounds < 100 || cli.running(); ++rounds) {
        const auto port = static_cast<std::uint16_t>(kWindowFirstPort + rounds);
        ASSERT_TRUE(remember_saved_forward("win", Forward{"0.0.0.0", port, "172.20.1.2", 80}).ok());
        if (rounds % 2 == 1) {
            ASSERT_TRUE(forget_saved_forward(port).ok());
        }
        Proxy proxy;
        proxy.host = "proxy-" + std::to_string(rounds);
        proxy.port = "3128";
        ASSERT_TRUE(save_proxy_settings(proxy).ok());
        karv->set_text_size(rounds % 2 ? 1.5f : 2.0f);
    }
    ASSERT_EQ(cli.finish(), 0);

    Settings settings = load_settings();
    for (int i = 0; i < kCliUpdates; ++i) {
        auto saved = settings.forwards.find(std::to_string(kCliFirstPort + i));
        ASSERT_NE(saved, settings.forwards.end()) << "lost the command line's forward " << i;
        EXPECT_EQ(saved->second.distro, "cli");
    }
    for (int i = 0; i < rounds; ++i)
        EXPECT_EQ(settings.forwards.count(std::to_string(kWindowFirstPort + i)), i % 2 ? 0u : 1u)
            << "the window's forward " << i;
    EXPECT_EQ(settings.forwards.size(), static_cast<std::size_t>(kCliUpdates + (rounds + 1) / 2));
    EXPECT_EQ(settings.proxy.host, "proxy-" + std::to_string(rounds - 1));
}

TEST_F(SettingsWriters, TheTextSizeIsNotSavedWhileAnotherProgramHoldsTheFile) {
    ASSERT_TRUE(update_settings([](Settings& s) {
                    s.directories["dev"] = "/srv";
                    return success();
                }).ok());
    const std::string before = test::read_file(host.data_dir() / "settings.json");
    {
        test::LockHolder other(host.data_dir() / "settings.json.lock");
        ASSERT_TRUE(other.wait_until_held());
        karv->set_text_size(1.5f);
        // The size holds for this run; the file is as it was.
        EXPECT_EQ(karv->font_scale, 1.5f);
        EXPECT_EQ(karv->status_line, "Text size 150%");
        EXPECT_EQ(test::read_file(host.data_dir() / "settings.json"), before);
    }
    karv->set_text_size(2.0f);
    Settings settings = load_settings();
    EXPECT_EQ(settings.font_scale, 2.0f);
    EXPECT_EQ(settings.directories.at("dev"), "/srv");
}

} // namespace
} // namespace karv::gui
