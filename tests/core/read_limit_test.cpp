// Programs that only read something out are ended after the read limit, with a message that
// names them; nothing the program asks may hang it.

#include "core/network/forward.hpp"
#include "core/process/runner.hpp"
#include "core/scheduler/tasks.hpp"
#include "core/usb/usb.hpp"
#include "core/wsl/wsl.hpp"
#include "support/fake_host.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace karv {
namespace {

TEST(ReadLimit, EveryReadingToolThatHangsIsEndedAndNamed) {
    struct Case {
        std::string tool;
        std::string fault;
        std::function<Status()> ask;
        std::string message;
    } cases[] = {
        {"wsl.exe", "hang --quiet", [] { return Status(is_registered("dev").error()); },
         "wsl.exe did not answer within 1 s"},
        {"wsl.exe", "hang --verbose",
         [] {
             auto rows = list_distributions();
             return rows ? success() : Status(rows.error());
         },
         "wsl.exe did not answer within 1 s"},
        {"netsh.exe", "hang show",
         [] {
             auto forwards = list_forwards();
             return forwards ? success() : Status(forwards.error());
         },
         "netsh did not answer within 1 s"},
        {"usbipd.exe", "hang state",
         [] {
             auto devices = usb_list();
             return devices ? success() : Status(devices.error());
         },
         "usbipd did not answer within 1 s"},
        {"usbipd.exe", "hang --version",
         [] {
             auto devices = usb_list();
             return devices ? success() : Status(devices.error());
         },
         "usbipd did not answer within 1 s"},
        {"schtasks.exe", "hang /Query",
         [] {
             auto tasks = list_tasks();
             return tasks ? success() : Status(tasks.error());
         },
         "schtasks did not answer within 1 s"},
    };
    for (const auto& c : cases) {
        test::FakeHost host;
        ScopedReadTimeLimit short_limit(std::chrono::seconds(1));
        host.set_switch("fault-" + c.tool, c.fault);
        auto status = c.ask();
        ASSERT_FALSE(status.ok()) << c.fault;
        EXPECT_EQ(status.error().text(), c.message);
    }
}

// The shipped limit itself, without waiting it out: a minute, and the message names it.
TEST(ReadLimit, TheLimitIsAMinute) {
    EXPECT_EQ(read_time_limit(), std::chrono::seconds(60));
    EXPECT_EQ(read_limit_text("wsl.exe", read_time_limit()), "wsl.exe did not answer within 60 s");
    {
        ScopedReadTimeLimit short_limit(std::chrono::seconds(1));
        EXPECT_EQ(read_time_limit(), std::chrono::seconds(1));
    }
    EXPECT_EQ(read_time_limit(), std::chrono::seconds(60));
}

} // namespace
} // namespace karv
