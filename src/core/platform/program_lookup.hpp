#pragma once
// The host facts behind program lookup, one set per backend.

#include <filesystem>
#include <optional>
#include <string_view>

namespace karv::platform::lookup {

// The folder of the running executable, when it can be told. The lookup never searches it: a
// program saved where karv.exe was saved (a downloads folder) is no program the user installed.
std::optional<std::filesystem::path> executable_dir();
// The Windows system folder, as Windows names it when asked (none on the posix stand-in).
std::optional<std::filesystem::path> system_folder();
// Where Windows keeps one of its own programs that karv starts, by its file name with the
// extension in any case: cmd.exe, wsl.exe, netsh.exe, diskpart.exe, schtasks.exe and chcp.com
// in the system folder, powershell.exe in the system folder's WindowsPowerShell\v1.0, and
// explorer.exe in the Windows folder that every session shares (never a user's own Windows folder
// of a Remote Desktop session), each folder as Windows names it when asked (never through
// an environment variable such as SystemRoot or ComSpec, which any program can set for its
// children). None for any other name, and always on the posix stand-in, which has no system
// folder.
std::optional<std::filesystem::path> system_program(std::string_view name);
// Whether a PATH entry names a folder by its whole path: a drive's root ("C:\") or a share
// ("\\server\share") on Windows, "/" on the posix stand-in. Any other entry (".", ".\", "bin",
// "\bin", "C:bin") is a folder of wherever the current folder happens to be.
bool absolute_entry(std::string_view entry);
// The separator of the folders in PATH.
char path_separator();
// Whether two environment variable names are the same variable.
bool same_variable(std::string_view a, std::string_view b);

} // namespace karv::platform::lookup
