#pragma once
// Starting one program for the simulated cmd.exe, with its standard handles set as cmd's
// redirections say, and waiting for it.

#include "fakehost/cmd_syntax.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fake::cmd {

struct OpenFile {
    enum class Mode { Read, Truncate, Append };
    std::filesystem::path path; // empty: the null device
    Mode mode = Mode::Read;
};

struct Launch {
    std::filesystem::path program;
    // The arguments as the program's C runtime splits them from `command_line` (posix).
    std::vector<std::string> args;
    // The whole command line as cmd passes it on (Windows).
    std::string command_line;
    Env env;
    std::vector<OpenFile> files;
    int handle_file[3] = {0, 0, 0}; // standard input, output, error: indexes into `files`
};

// The exit code, or none when the program could not be started (`error` then holds why).
std::optional<int> run_program(const Launch& launch, std::string& error);

// The PATH separator of the host.
char path_list_separator();

} // namespace fake::cmd
