#pragma once
// The WSL configuration files: the user's .wslconfig and a distribution's /etc/wsl.conf.

#include "core/config/ini.hpp"
#include "core/error.hpp"

#include <filesystem>
#include <functional>

namespace karv {

// %USERPROFILE%\.wslconfig, or .wslconfig in the current folder without a profile.
std::filesystem::path wslconfig_path();
// A missing file is an empty document. WSL itself reads this file, so one that exists but cannot
// be read or parsed is never taken for empty: the error "{path} cannot be used — {fault}" names
// the reader's fault ("line N: ...", the system's text, or the UTF-16 form the file is saved in).
// A UTF-8 byte-order mark is no fault.
Result<IniDocument> read_wslconfig();
// networkingMode of [wsl2] as WSL reads it, in lower case; "nat" when not set or when the file
// cannot be used.
std::string wslconfig_networking_mode();
// Writes the document with CR LF line ends and reports where.
Status write_wslconfig(const IniDocument& doc);
// Reads the file, applies `change` and writes it back, holding a lock from the read to the
// write, so two programs changing it at once both keep their change. The lock file lies in the
// program's data folder, which it creates: the user's profile gets nothing but .wslconfig. A file
// that cannot be used stays as it is and its error is returned. The comment lines and a UTF-8
// byte-order mark of the file are written back.
Status update_wslconfig(const std::function<void(IniDocument&)>& change);

// The distribution's /etc/wsl.conf; an empty document when it is missing or cannot be had.
IniDocument read_wsl_conf(std::string_view name);
// Writes /etc/wsl.conf with LF line ends (WSL ignores a wsl.conf with CR LF), keeping the old
// one as /etc/wsl.conf.bak, and stops a running distribution so its next start reads it.
Status write_wsl_conf(std::string_view name, const IniDocument& doc);
// The shell script that write_wsl_conf hands to `sh -c` as root.
std::string wsl_conf_script(const IniDocument& doc);

} // namespace karv
