#pragma once
// UTF-8 <-> UTF-16 for the Windows API.

#include <string>
#include <string_view>

namespace karv::platform::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

} // namespace karv::platform::win32
