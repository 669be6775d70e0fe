// The lock file's form that gives up: it holds a free lock at once, gives up on one held by
// another holder of this process or by another program once its wait is over, and holds it as
// soon as that holder lets go.

#include "core/platform/file_lock.hpp"
#include "support/fake_host.hpp"
#include "support/settings_writer.hpp"

#include <gtest/gtest.h>

namespace karv::platform {
namespace {

using namespace std::chrono_literals;

TEST(FileLockTry, GivesUpOnAHeldLockAndHoldsAFreeOne) {
    test::FakeHost host;
    const auto path = host.root / "settings.json.lock";

    auto first = FileLock::try_acquire(path, 0ms);
    ASSERT_TRUE(first.ok()) << first.error().text();
    ASSERT_TRUE(first->has_value()) << "a free lock is held at once";
    for (auto wait : {0ms, 30ms}) {
        auto second = FileLock::try_acquire(path, wait);
        ASSERT_TRUE(second.ok());
        EXPECT_FALSE(second->has_value()) << "held by another holder of this process";
    }
    first->reset();
    auto after = FileLock::try_acquire(path, 0ms);
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(after->has_value());
    after->reset();

    {
        test::LockHolder other(path);
        ASSERT_TRUE(other.wait_until_held());
        auto busy = FileLock::try_acquire(path, 30ms);
        ASSERT_TRUE(busy.ok());
        EXPECT_FALSE(busy->has_value()) << "held by another program";
    }
    auto freed = FileLock::try_acquire(path, 0ms);
    ASSERT_TRUE(freed.ok());
    EXPECT_TRUE(freed->has_value());

    auto nowhere = FileLock::try_acquire(host.root / "missing" / "x.lock", 0ms);
    ASSERT_FALSE(nowhere.ok());
    EXPECT_NE(nowhere.error().text().find("(os error "), std::string::npos);
}

} // namespace
} // namespace karv::platform
