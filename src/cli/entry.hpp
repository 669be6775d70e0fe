#pragma once
// The program's entry: parse one command line, run it, and give the exit status.

namespace karv::cli {

int cli_main(int argc, char** argv);
#ifdef _WIN32
int wide_main(int argc, wchar_t** argv);
#endif

} // namespace karv::cli
