#include "core/platform/file_lock.hpp"

#include "core/text/path_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace karv::platform {

namespace {

// How long a try waits between two looks at a lock that is taken.
constexpr std::chrono::milliseconds kRetryPause{5};

Result<int> open_lock_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return io_error(errno, karv::path_text(path));
    return fd;
}

} // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
    auto fd = open_lock_file(path);
    if (!fd)
        return std::move(fd).error();
    while (::flock(*fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        int code = errno;
        ::close(*fd);
        return io_error(code, karv::path_text(path));
    }
    return FileLock(*fd);
}

Result<std::optional<FileLock>> FileLock::try_acquire(const std::filesystem::path& path,
                                                      std::chrono::milliseconds wait) {
    auto fd = open_lock_file(path);
    if (!fd)
        return std::move(fd).error();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(*fd, LOCK_EX | LOCK_NB) != 0) {
        int code = errno;
        if (code == EINTR)
            continue;
        if (code != EWOULDBLOCK) {
            ::close(*fd);
            return io_error(code, karv::path_text(path));
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            ::close(*fd);
            return std::optional<FileLock>{};
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kRetryPause, deadline - now));
    }
    return std::optional<FileLock>{FileLock(*fd)};
}

void FileLock::release() {
    if (native_ == invalid)
        return;
    // Closing the only descriptor of the open file gives the lock up.
    ::close(static_cast<int>(native_));
    native_ = invalid;
}

} // namespace karv::platform
