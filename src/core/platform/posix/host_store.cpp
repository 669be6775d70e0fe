#include "core/platform/posix/host_store.hpp"

#include "core/platform/environment.hpp"
#include "core/text/path_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace karv::platform::posix {

std::filesystem::path host_store_dir() {
    auto state = get_env("XDG_STATE_HOME");
    if (state && !state->empty())
        return path_from_utf8(*state) / "karv-host";
    auto home = get_env("HOME");
    std::filesystem::path base = (home && !home->empty()) ? *home : ".";
    return base / ".local" / "state" / "karv-host";
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                             unsigned mode) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return io_error(ec.value());
    std::random_device random;
    auto temp = path;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return io_error(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int code = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return io_error(code);
        }
        done += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, mode);
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temp.c_str());
        return io_error(code);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temp.c_str());
        return io_error(code);
    }
    return success();
}

} // namespace karv::platform::posix
