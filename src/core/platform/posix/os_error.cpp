#include "core/platform/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace karv::platform {

std::string os_error_text(int code) {
    return std::strerror(code);
}
int last_os_error() {
    return errno;
}

} // namespace karv::platform
