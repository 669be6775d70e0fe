#pragma once
// An exclusive lock that every process of the machine honours, held on a lock file: flock on
// Linux, LockFileEx on Windows. Two holders in one process exclude each other as well.

#include "core/error.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace karv::platform {

class FileLock {
  public:
    // Opens `path` (created when missing; never removed, so every process locks the same file)
    // and waits without limit until this process holds the lock. The error is the system's
    // (Io), naming the file.
    static Result<FileLock> acquire(const std::filesystem::path& path);
    // As acquire, but gives up when the lock is not free within `wait` (none then), for a
    // thread that must not wait on another process for long. A zero wait tries once.
    static Result<std::optional<FileLock>> try_acquire(const std::filesystem::path& path,
                                                       std::chrono::milliseconds wait);

    FileLock(FileLock&& other) noexcept : native_(std::exchange(other.native_, invalid)) {}
    FileLock& operator=(FileLock&& other) noexcept {
        if (this != &other) {
            release();
            native_ = std::exchange(other.native_, invalid);
        }
        return *this;
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Gives the lock up and closes the file.
    ~FileLock() { release(); }

  private:
    static constexpr std::intptr_t invalid = -1;
    explicit FileLock(std::intptr_t native) : native_(native) {}
    void release();
    std::intptr_t native_ = invalid;
};

} // namespace karv::platform
