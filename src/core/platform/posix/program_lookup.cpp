#include "core/platform/program_lookup.hpp"

#include "core/text/path_text.hpp"

#include <climits>
#include <unistd.h>

namespace karv::platform::lookup {

std::optional<std::filesystem::path> executable_dir() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        return std::nullopt;
    return path_from_utf8(std::string_view(buffer, static_cast<std::size_t>(n))).parent_path();
}

std::optional<std::filesystem::path> system_folder() {
    return std::nullopt;
}

std::optional<std::filesystem::path> system_program(std::string_view) {
    return std::nullopt;
}

bool absolute_entry(std::string_view entry) {
    return !entry.empty() && entry.front() == '/';
}

char path_separator() {
    return ':';
}

bool same_variable(std::string_view a, std::string_view b) {
    return a == b;
}

} // namespace karv::platform::lookup
