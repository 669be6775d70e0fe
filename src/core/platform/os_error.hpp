#pragma once
// The operating system's own wording of one of its error codes.

#include <string>

namespace karv::platform {

// The system message for the code, without a trailing line break.
std::string os_error_text(int code);
// The last error code of the calling thread (errno, or GetLastError on Windows).
int last_os_error();

} // namespace karv::platform
