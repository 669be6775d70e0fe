#include "core/text/device_prefix.hpp"

#include "core/text/ascii.hpp"

namespace karv::text {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The length of a device prefix at the start: "\\?\" and "\\.\" with either separator (Windows
// treats "//?/" as a device path too), "\??\" with backslashes only, as the object manager
// names it. 0 when there is none.
std::size_t prefix_length(std::string_view path) {
    if (path.size() < 4)
        return 0;
    if (path.starts_with("\\??\\"))
        return 4;
    if (is_separator(path[0]) && is_separator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        is_separator(path[3]))
        return 4;
    return 0;
}

// "C:" followed by a separator: a folder on a drive. "C:" alone is the volume, not a folder.
bool starts_with_drive_folder(std::string_view rest) {
    return rest.size() >= 3 && is_letter(rest[0]) && rest[1] == ':' && is_separator(rest[2]);
}

bool starts_with_unc(std::string_view rest) {
    return rest.size() >= 4 && lower(rest.substr(0, 3)) == "unc" && is_separator(rest[3]);
}

} // namespace

std::string without_device_prefix(std::string_view path) {
    std::size_t length = prefix_length(path);
    if (length == 0)
        return std::string(path);
    std::string_view rest = path.substr(length);
    if (starts_with_drive_folder(rest))
        return std::string(rest);
    if (starts_with_unc(rest))
        return "\\\\" + std::string(rest.substr(4));
    return std::string(path);
}

} // namespace karv::text
