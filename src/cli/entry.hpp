#pragma once
// The program's entry: parse one command line, run it, and give the exit status.

namespace karv::cli {

// Parses, runs the one subcommand, and returns the exit status: 0 on success, 1 after
// "error: " and the error's text on standard error. Help, version and usage errors end the
// process inside the parse (status 0 or 2).
int cli_main(int argc, char** argv);
#ifdef _WIN32
// Windows entry: converts the UTF-16 arguments to UTF-8 and goes on as cli_main.
int wide_main(int argc, wchar_t** argv);
#endif

} // namespace karv::cli
