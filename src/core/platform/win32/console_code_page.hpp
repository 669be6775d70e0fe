#pragma once
// The console's output code page as the user had it, before the program switched the console
// to UTF-8 for its own tables and messages.

namespace karv::platform::win32 {

// The code page the console had before the switch; 0 when the program did not switch it.
unsigned console_code_page_before_utf8();

} // namespace karv::platform::win32
