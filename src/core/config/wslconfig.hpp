#pragma once
// The WSL configuration files: the user's .wslconfig and a distribution's /etc/wsl.conf.

#include "core/config/ini.hpp"
#include "core/error.hpp"

#include <filesystem>

namespace karv {

// %USERPROFILE%\.wslconfig, or .wslconfig in the current folder without a profile.
std::filesystem::path wslconfig_path();
// A missing file, or one that cannot be read or parsed, is an empty document.
IniDocument read_wslconfig();
// networkingMode of [wsl2] in lower case, "nat" when not set.
std::string wslconfig_networking_mode();
// Writes the document with CR LF line ends. A file that exists but cannot be read or parsed is
// set aside as .wslconfig.invalid first, so the keys it held are not lost.
Status write_wslconfig(const IniDocument& doc);

// The distribution's /etc/wsl.conf; an empty document when it is missing or cannot be had.
IniDocument read_wsl_conf(std::string_view name);
// Writes /etc/wsl.conf with LF line ends (WSL ignores a wsl.conf with CR LF), keeping the old
// one as /etc/wsl.conf.bak, and stops a running distribution so its next start reads it.
Status write_wsl_conf(std::string_view name, const IniDocument& doc);
// The shell script that write_wsl_conf hands to `sh -c` as root.
std::string wsl_conf_script(const IniDocument& doc);

} // namespace karv
