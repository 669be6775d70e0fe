/*
 * Formats a failed Windows call as one line of text: what was attempted, the system's message,
 * then the code.
 */
#include "gui/toolkit/win32/hresult_error.hpp"

#include "core/platform/os_error.hpp"

#include <fmt/format.h>

namespace karv::gui::win32 {

// The unsigned cast makes a failure code print as 0x80004005 instead of a negative number.
Error hresult_error(HRESULT hr, std::string_view what) {
    return Error::message(fmt::format("{}: {} (HRESULT 0x{:08X})", what,
                                      platform::os_error_text(static_cast<int>(hr)),
                                      static_cast<unsigned long>(hr)));
}

} // namespace karv::gui::win32
