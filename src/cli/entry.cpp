#include "cli/entry.hpp"

#include <cstdio>

namespace karv::cli {

int cli_main(int, char**) {
    std::fputs("karv: not yet\n", stderr);
    return 1;
}

} // namespace karv::cli
