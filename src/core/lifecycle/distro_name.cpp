#include "core/lifecycle/distro_name.hpp"

#include <fmt/format.h>

namespace karv {
namespace {

bool allowed_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Windows folder names ignore letter case, so "Cache" would be the download cache's folder too.
bool is_cache(std::string_view name) {
    constexpr std::string_view cache = "cache";
    if (name.size() != cache.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lower(name[i]) != cache[i])
            return false;
    return true;
}

bool valid(std::string_view name) {
    // Windows drops trailing dots from a folder name: "dev." would share the folder of "dev",
    // and deleting it would remove the other distribution's disk. This also refuses "." and "..".
    if (name.empty() || name.back() == '.' || is_cache(name))
        return false;
    for (char c : name)
        if (!allowed_char(c))
            return false;
    return true;
}

} // namespace

Status check_new_distro_name(std::string_view name) {
    if (valid(name))
        return success();
    return error_message(fmt::format("{}: invalid distribution name", name));
}

} // namespace karv
