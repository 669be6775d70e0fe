/*
 * Passes the process's arguments on and returns the resulting exit status.
 */
#include "cli/entry.hpp"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    return karv::cli::wide_main(argc, argv);
}
#else
int main(int argc, char** argv) {
    return karv::cli::cli_main(argc, argv);
}
#endif
