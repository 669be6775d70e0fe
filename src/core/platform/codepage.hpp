#pragma once
// Console code pages and the conversion between a code page's bytes and UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace karv::platform {

// The console's output code page; 0 when the process has no console. The posix stand-in
// reports 65001, or the number in karv-host/console-codepage of the stand-in host store.
unsigned console_output_code_page();
// The system's OEM code page: the one a new console starts in, whatever this process's own code
// page is (the registry's OEMCP; GetOEMCP follows the process's UTF-8 manifest). The posix
// stand-in reports 437, or the number in karv-host/oem-codepage of the stand-in host store.
unsigned oem_code_page();
// The bytes, read as the single- or multi-byte code page, as UTF-8; malformed sequences become
// U+FFFD. None when this host cannot convert that code page.
std::optional<std::string> code_page_to_utf8(std::string_view bytes, unsigned code_page);
// The UTF-8 text in the code page, when every character has its own form there: none when one
// has not (no look-alike stands in for it, and no default character), when the text is not
// valid UTF-8, or when this host cannot convert to that code page. 65001 gives the text itself.
std::optional<std::string> utf8_to_code_page(std::string_view text, unsigned code_page);

} // namespace karv::platform
