#pragma once
// Handing a distribution to a Windows program: its files in Explorer, a terminal window with a
// login shell, VS Code over Remote-WSL. Each starts its program and returns at once.

#include "core/error.hpp"
#include "core/platform/environment.hpp"

#include <string>
#include <string_view>

namespace karv {

// \\wsl.localhost\<name>[\<path with backslashes>]
std::string unc_path(std::string_view name, std::string_view path);

Status open_in_explorer(std::string_view name, std::string_view path);
// VS Code's launcher (code.cmd) reads its arguments through cmd a second time: a name holding
// any of " & | < > ^ % ! ( ) or a control character, and a directory holding any of
// " & | < > ^ % !, is refused with an error before any program runs.
Status open_in_code(std::string_view name, std::string_view directory);
Status open_terminal(std::string_view name, std::string_view directory,
                     const platform::EnvList& exports);

// The pieces of the terminal's command.
// The value as one POSIX shell word that the shell reads back unchanged.
std::string shell_word(std::string_view value);
// "export A=x; export B='y z'; exec bash -l"
std::string export_line(const platform::EnvList& exports);
// Windows Terminal splits its command line at every ';', quoted or not; "\;" is a literal one.
std::string escape_for_terminal(std::string_view argument);
// Whether the program lookup finds wt.exe, in an absolute folder of PATH.
bool windows_terminal_on_path();

} // namespace karv
