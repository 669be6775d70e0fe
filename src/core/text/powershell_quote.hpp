#pragma once
// Text placed in a PowerShell script as a literal.

#include <string>
#include <string_view>

namespace karv::text {

// The text as a PowerShell single-quoted string, quotes included. PowerShell closes such a
// string at any of ' and the typographic single quotes U+2018 to U+201B, so each of them is
// doubled (a doubled quote stands for itself).
std::string powershell_single_quoted(std::string_view text);

} // namespace karv::text
