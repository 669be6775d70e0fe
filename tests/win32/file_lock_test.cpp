// The lock file every changer of settings.json and .wslconfig holds, on LockFileEx: holders
// exclude each other (separate handles, as separate processes have), a held lock keeps the
// next holder waiting until it is given up, and the form that gives up does so once its wait
// is over.

#include "core/platform/file_lock.hpp"
#include "support/fake_host.hpp"
#include "support/settings_writer.hpp"
#include "win32_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace karv::platform {
namespace {

namespace fs = std::filesystem;

// Exercises the file lock from several threads of one process, where each acquire call is expected
// to exclude the others as separate programs would be. A lock is held for as long as its object
// lives, so scopes, reset and assignment decide when the next holder may proceed. The waiting form
// is checked first by counting and then by timing; the form with a time limit reports a busy lock
// as a successful but empty result, apart from real errors.
TEST(Win32FileLock, ReadModifyWritesUnderTheLockLoseNoIncrement) {
    auto scratch = win32_test::scratch_dir();
    auto lock_path = scratch.path() / fs::path(u8"s\u00e9ttings.json.lock");
    auto counter = scratch.path() / "counter";
    test::write_file(counter, "0");
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                auto lock = FileLock::acquire(lock_path);
                if (!lock) {
                    ++failures;
                    continue;
                }
                // The lock object lives to the end of this pass, so the read, the addition and the
                // write form one step. Without that, two threads could both read 7 and both write
                // 8, losing one increment; the yield makes such an overlap likelier. Four threads
                // of 50 passes must therefore end at 200.
                int value = std::stoi(test::read_file(counter));
                std::this_thread::yield();
                test::write_file(counter, std::to_string(value + 1));
            }
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(test::read_file(counter), "200");
    EXPECT_TRUE(fs::exists(lock_path)) << "the lock file stays for the next holder";
}

TEST(Win32FileLock, TheNextHolderWaitsUntilTheLockIsGivenUp) {
    auto scratch = win32_test::scratch_dir();
    auto lock_path = scratch.path() / "wslconfig.lock";
    auto first = FileLock::acquire(lock_path);
    ASSERT_TRUE(first.ok()) << first.error().text();
    std::atomic<bool> second_holds{false};
    std::thread second([&] {
        auto lock = FileLock::acquire(lock_path);
        second_holds = lock.ok();
    });
    // A slow start of the second thread cannot fail the check below, since the flag then stays
    // false as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(second_holds.load());
    // This must come before the join, which would otherwise wait forever on a thread still blocked
    // by the first lock.
    first = FileLock::acquire(scratch.path() / "other.lock"); // gives the first one up
    second.join();
    EXPECT_TRUE(second_holds.load());

    auto nowhere = FileLock::acquire(scratch.path() / "missing" / "x.lock");
    ASSERT_FALSE(nowhere.ok());
    EXPECT_NE(nowhere.error().text().find("(os error "), std::string::npos);
}

TEST(Win32FileLock, TheFormThatGivesUpHoldsOnlyAFreeLock) {
    using namespace std::chrono_literals;
    auto scratch = win32_test::scratch_dir();
    auto lock_path = scratch.path() / "settings.json.lock";
    auto first = FileLock::try_acquire(lock_path, 0ms);
    ASSERT_TRUE(first.ok()) << first.error().text();
    ASSERT_TRUE(first->has_value());
    // With no wait and with a short one, a busy lock is no error: the result is ok and its
    // optional is empty.
    for (auto wait : {0ms, 30ms}) {
        auto second = FileLock::try_acquire(lock_path, wait);
        ASSERT_TRUE(second.ok()) << second.error().text();
        EXPECT_FALSE(second->has_value()) << "held by another handle";
    }
    first->reset();
    auto after = FileLock::try_acquire(lock_path, 0ms);
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(after->has_value());
    after->reset();

    {
        // Waiting until the other program holds the lock keeps the attempt below from finding it
        // still free. The end of this block ends the holder, so the last attempt succeeds without
        // any wait.
        test::LockHolder other(lock_path);
        ASSERT_TRUE(other.wait_until_held());
        auto busy = FileLock::try_acquire(lock_path, 30ms);
        ASSERT_TRUE(busy.ok()) << busy.error().text();
        EXPECT_FALSE(busy->has_value()) << "held by another program";
    }
    auto freed = FileLock::try_acquire(lock_path, 0ms);
    ASSERT_TRUE(freed.ok());
    EXPECT_TRUE(freed->has_value());

    auto nowhere = FileLock::try_acquire(scratch.path() / "missing" / "x.lock", 0ms);
    ASSERT_FALSE(nowhere.ok());
    EXPECT_NE(nowhere.error().text().find("(os error "), std::string::npos);
}

} // namespace
} // namespace karv::platform
