#include "core/util/folder_place.hpp"

#include "core/text/ascii.hpp"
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

fs::path absolute_normal(const fs::path& path) {
    std::error_code ec;
    auto full = fs::absolute(path, ec);
    return (ec ? path : full).lexically_normal();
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

} // namespace

std::optional<std::vector<std::string>> place_in_folder(const fs::path& path,
                                                        const fs::path& folder) {
    auto where = absolute_normal(path);
    auto home = absolute_normal(folder);
    auto where_parts = components(where);
    auto home_parts = components(home);
    if (auto inside = below(where_parts, home_parts))
        return inside;

    // Ask the file system: the deepest existing folder of `folder` against each existing folder
    // above `path`, then the rest of both as written.
    auto home_chain = path_and_parents(home);
    auto anchor = std::find_if(home_chain.begin(), home_chain.end(), exists);
    if (anchor == home_chain.end())
        return std::nullopt;
    auto home_rest = below(home_parts, components(*anchor));
    if (!home_rest)
        return std::nullopt;
    for (const auto& step : path_and_parents(where)) {
        std::error_code ec;
        if (!fs::equivalent(step, *anchor, ec) || ec)
            continue;
        auto where_rest = below(where_parts, components(step));
        if (where_rest)
            return below(*where_rest, *home_rest);
    }
    return std::nullopt;
}

bool is_same_or_inside(const fs::path& path, const fs::path& folder) {
    return place_in_folder(path, folder).has_value();
}

} // namespace karv
