#include "gui/app/end_process.hpp"

#include <cstdio>
#include <cstdlib>

namespace karv::gui {

void end_process(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace karv::gui
