#pragma once
// Console code pages and the conversion of a code page's bytes to UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace karv::platform {

// The console's output code page; 0 when the process has no console. The posix stand-in
// reports 65001, or the number in karv-host/console-codepage of the stand-in host store.
unsigned console_output_code_page();
// The system's OEM code page (the posix stand-in: 437).
unsigned oem_code_page();
// The bytes, read as the single- or multi-byte code page, as UTF-8; malformed sequences become
// U+FFFD. None when this host cannot convert that code page.
std::optional<std::string> code_page_to_utf8(std::string_view bytes, unsigned code_page);

} // namespace karv::platform
