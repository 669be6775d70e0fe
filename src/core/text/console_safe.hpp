#pragma once
// Text as it may be shown on a console: names, descriptions and messages that come from other
// programs and from files can hold control characters (escape sequences retitle, clear or
// recolour a terminal; a lone carriage return overwrites what a line said).

#include <string>
#include <string_view>

namespace karv::text {

// The text with every control character (U+0000 to U+001F, U+007F to U+009F) other than tab
// and line feed, and every byte that starts no valid UTF-8 sequence, shown as U+FFFD. A
// carriage return right before a line feed is a line end (as in a Windows text file shown
// whole) and stays.
std::string console_safe(std::string_view text);

} // namespace karv::text
