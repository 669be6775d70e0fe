/*
 * Builds Io errors from system error codes; the overload with a context puts it before that same
 * text.
 */
#include "core/error.hpp"

#include "core/platform/os_error.hpp"

namespace karv {

Error io_error(int code) {
    return Error::io(platform::os_error_text(code) + " (os error " + std::to_string(code) + ")");
}

Error io_error(int code, std::string_view context) {
    return Error::io(std::string(context) + ": " + io_error(code).text());
}

} // namespace karv
