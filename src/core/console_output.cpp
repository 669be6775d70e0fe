#include "core/console_output.hpp"

#include "core/text/console_safe.hpp"

namespace karv {

void write_console(std::FILE* stream, std::string_view text) {
    std::string shown = text::console_safe(text);
    if (!shown.empty())
        (void)std::fwrite(shown.data(), 1, shown.size(), stream);
    (void)std::fflush(stream);
    std::clearerr(stream);
}

} // namespace karv
