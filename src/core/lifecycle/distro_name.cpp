#include "core/lifecycle/distro_name.hpp"

#include "core/text/ascii.hpp"

#include <fmt/format.h>

namespace karv {
namespace {

bool allowed_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Windows file names ignore the letter case of ASCII letters.
bool equal_no_case(std::string_view a, std::string_view b) {
    return text::lower(a) == text::lower(b);
}

// "Cache" would be the download cache's folder too.
bool is_cache(std::string_view name) {
    return equal_no_case(name, "cache");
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

// Windows opens these names as devices in every folder: "NUL.tar" or "COM1 " is the device,
// not a file there.
bool is_device_name(std::string_view name) {
    auto stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (equal_no_case(stem, device))
            return true;
    for (std::string_view port : {"COM", "LPT"}) {
        if (stem.size() < 4 || !equal_no_case(stem.substr(0, 3), port))
            continue;
        auto number = stem.substr(3);
        if (number.size() == 1 && number[0] >= '0' && number[0] <= '9')
            return true;
        for (std::string_view superscript : {"\u00B9", "\u00B2", "\u00B3"})
            if (number == superscript)
                return true;
    }
    return false;
}

bool usable_as_file_name(std::string_view name) {
    if (name.find_first_not_of(". ") == std::string_view::npos)
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return !is_device_name(name);
}

} // namespace

Status check_new_distro_name(std::string_view name) {
    if (!valid(name))
        return error_message(fmt::format("{}: invalid distribution name", name));
    return check_name_as_file_name(name);
}

Status check_name_as_file_name(std::string_view name) {
    if (usable_as_file_name(name))
        return success();
    return error_message(fmt::format("{}: not usable as a file or folder name", name));
}

} // namespace karv
