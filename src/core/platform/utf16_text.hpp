#pragma once
// UTF-8 <-> UTF-16LE byte strings, portable (the registry and the credential store hold UTF-16).

#include <string>
#include <string_view>

namespace karv::platform {

// UTF-16LE bytes of UTF-8 text; invalid UTF-8 sequences become U+FFFD.
std::string utf16le_from_utf8(std::string_view utf8);
// UTF-8 text of UTF-16LE bytes; an odd trailing byte is ignored and units that do not form valid
// UTF-16 become U+FFFD.
std::string utf8_from_utf16le(std::string_view bytes);
// The text with every malformed UTF-8 sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

} // namespace karv::platform
