#include "gui/app/end_process.hpp"

#include "core/platform/console.hpp"

#include <cstdio>
#include <cstdlib>

namespace karv::gui {

void end_process(int status) {
    std::fflush(nullptr);
    platform::restore_console();
    std::_Exit(status);
}

} // namespace karv::gui
