#include "core/util/folder_place.hpp"

#include "core/platform/final_path.hpp"
#include "core/text/ascii.hpp"
#include "core/text/device_prefix.hpp"
#include "core/text/path_text.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace karv {
namespace fs = std::filesystem;

namespace {

using Components = std::vector<std::string>;

bool is_drive(const std::string& component) {
    return component.size() == 2 && component[1] == ':';
}

// The path's text split at either separator, with "." dropped and ".." taking back the
// component before it (never a drive).
Components components(const fs::path& path) {
    Components parts;
    auto take = [&parts](std::string part) {
        if (part.empty() || part == ".")
            return;
        if (part == "..") {
            if (!parts.empty() && !(parts.size() == 1 && is_drive(parts.front())))
                parts.pop_back();
            return;
        }
        parts.push_back(std::move(part));
    };
    std::string current;
    for (char c : path_text(path)) {
        if (c == '\\' || c == '/')
            take(std::exchange(current, {}));
        else
            current += c;
    }
    take(std::move(current));
    return parts;
}

bool same_name(const std::string& a, const std::string& b) {
    return text::lower(a) == text::lower(b);
}

// The components of `whole` after `head`, when `head` begins it (ASCII letter case aside).
std::optional<Components> below(const Components& whole, const Components& head) {
    if (whole.size() < head.size() ||
        !std::equal(head.begin(), head.end(), whole.begin(), same_name))
        return std::nullopt;
    return Components(whole.begin() + static_cast<std::ptrdiff_t>(head.size()), whole.end());
}

// The path as Windows reads its text: a device prefix before the drive taken off, made absolute,
// "." and ".." resolved.
fs::path absolute_normal(const fs::path& path) {
    auto plain = path_from_utf8(text::without_device_prefix(path_text(path)));
    std::error_code ec;
    auto full = fs::absolute(plain, ec);
    return (ec ? plain : full).lexically_normal();
}

bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The path itself and each folder above it, deepest first.
std::vector<fs::path> path_and_parents(const fs::path& path) {
    std::vector<fs::path> chain{path};
    while (chain.back().has_relative_path() && chain.back().parent_path() != chain.back())
        chain.push_back(chain.back().parent_path());
    return chain;
}

// The components of the place the path names as the file system finds it: the final path of its
// deepest existing folder (every link on the way followed, also one that leads below another
// folder; as spelled when the file system cannot tell), then the rest of the path as written.
// None when nothing of it exists.
std::optional<Components> found_place(const fs::path& path, const Components& parts) {
    auto chain = path_and_parents(path);
    auto deepest = std::find_if(chain.begin(), chain.end(), exists);
    if (deepest == chain.end())
        return std::nullopt;
    auto rest = below(parts, components(*deepest));
    if (!rest)
        return std::nullopt;
    auto place = components(platform::final_path(*deepest).value_or(*deepest));
    place.insert(place.end(), rest->begin(), rest->end());
    return place;
}

} // namespace

std::optional<std::vector<std::string>> place_in_folder(const fs::path& path,
                                                        const fs::path& folder) {
    auto where = absolute_normal(path);
    auto home = absolute_normal(folder);
    auto where_parts = components(where);
    auto home_parts = components(home);
    if (auto inside = below(where_parts, home_parts))
        return inside;

    // Another spelling of the folder, or a link on the way: ask the file system where each is.
    auto found_where = found_place(where, where_parts);
    auto found_home = found_place(home, home_parts);
    if (!found_where || !found_home)
        return std::nullopt;
    return below(*found_where, *found_home);
}

bool is_same_or_inside(const fs::path& path, const fs::path& folder) {
    return place_in_folder(path, folder).has_value();
}

} // namespace karv
