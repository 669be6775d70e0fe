#include "core/console_output.hpp"

#include "core/platform/std_output.hpp"
#include "core/text/console_safe.hpp"

namespace karv {

void write_console(std::FILE* stream, std::string_view text) {
    // Whatever the C library still holds for the stream goes first, so the order stays.
    (void)std::fflush(stream);
    std::clearerr(stream);
    std::string shown = text::console_safe(text);
    if (shown.empty())
        return;
    if (stream == stderr)
        platform::write_stderr(shown);
    else
        platform::write_stdout(shown);
}

} // namespace karv
