#pragma once
// Turning what a Windows program writes into text, whatever its encoding.

#include <string>
#include <string_view>

namespace karv {

// Decodes with the console's code page (or the OEM code page without a console) as fallback.
std::string decode(std::string_view bytes);
// The same with the fallback code page given.
std::string decode_with_code_page(std::string_view bytes, unsigned code_page);

} // namespace karv
