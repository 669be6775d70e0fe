#include "core/platform/file_lock.hpp"

#include "core/text/path_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace karv::platform {

Result<FileLock> FileLock::acquire(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return io_error(errno, karv::path_text(path));
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        int code = errno;
        ::close(fd);
        return io_error(code, karv::path_text(path));
    }
    return FileLock(fd);
}

void FileLock::release() {
    if (native_ == invalid)
        return;
    // Closing the only descriptor of the open file gives the lock up.
    ::close(static_cast<int>(native_));
    native_ = invalid;
}

} // namespace karv::platform
