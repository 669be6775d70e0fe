#include "core/util/folder_place.hpp"

#include "core/platform/file_identity.hpp"
#include "core/platform/final_path.hpp"
#include "core/platform/full_path.hpp"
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

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_drive(const std::string& component) {
    return component.size() == 2 && component[1] == ':';
}

// A share's root, "\\server\share", kept as one component: no other component holds a separator.
bool is_share(const std::string& component) {
    return component.starts_with("\\\\");
}

// The share at the start of the text, "\\server\share" with either separator, as one component
// spelled with backslashes; and how much of the text it takes. Nothing when the text begins
// otherwise, or where the system reads no share in it.
std::optional<std::pair<std::string, std::size_t>> share_root(std::string_view text) {
    if (!platform::two_separators_name_a_share || text.size() < 3 || !is_separator(text[0]) ||
        !is_separator(text[1]) || is_separator(text[2]))
        return std::nullopt;
    std::string root = "\\\\";
    std::size_t at = 2;
    for (int part = 0; part < 2 && at < text.size(); ++part) {
        if (part == 1)
            root += '\\';
        while (at < text.size() && !is_separator(text[at]))
            root += text[at++];
        if (part == 0 && at < text.size())
            ++at; // the separator between server and share
    }
    return std::pair{root, at};
}

// The path's text split at either separator, a share's "\\server\share" kept as one component,
// with "." dropped and ".." taking back the component before it (never a drive or a share).
Components components(const fs::path& path) {
    Components parts;
    auto take = [&parts](std::string part) {
        if (part.empty() || part == ".")
            return;
        if (part == "..") {
            if (!parts.empty() &&
                !(parts.size() == 1 && (is_drive(parts.front()) || is_share(parts.front()))))
                parts.pop_back();
            return;
        }
        parts.push_back(std::move(part));
    };
    std::string text = path_text(path);
    std::string_view rest = text;
    if (auto share = share_root(text)) {
        parts.push_back(share->first);
        rest.remove_prefix(share->second);
    }
    std::string current;
    for (char c : rest) {
        if (is_separator(c))
            take(std::exchange(current, {}));
        else
            current += c;
    }
    take(std::move(current));
    return parts;
}

bool has_root(const Components& parts) {
    return !parts.empty() && (is_drive(parts.front()) || is_share(parts.front()));
}

// The path that the first `count` components name: below a drive or a share with backslashes
// (the drive or share alone with one after it, as its root folder: "C:" alone is the drive's
// current folder), otherwise (the Linux stand-in) from the root with slashes.
fs::path path_of(const Components& parts, std::size_t count) {
    bool windows = has_root(parts);
    std::string text = windows ? "" : "/";
    for (std::size_t i = 0; i < count; ++i) {
        text += parts[i];
        if (windows && (i + 1 < count || i == 0))
            text += '\\';
        else if (!windows && i + 1 < count)
            text += '/';
    }
    return path_from_utf8(text);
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

// The components of the path as Windows reads its text: a device prefix before the drive or
// share taken off, made absolute as the system does (a share stays a share), "." and ".."
// resolved.
Components absolute_components(const fs::path& path) {
    auto plain = path_from_utf8(text::without_device_prefix(path_text(path)));
    std::error_code ec;
    auto full = platform::full_path(plain, ec);
    return components(ec ? plain : full);
}

bool is_there(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// How many components the folders on the path's way can span: down to its drive or share, or
// (the Linux stand-in) to "/".
std::size_t root_count(const Components& parts) {
    return has_root(parts) ? 1 : 0;
}

// How many components the deepest existing folder on the path's way spans (the path itself
// included); none when nothing of it exists.
std::optional<std::size_t> deepest_existing(const Components& parts) {
    for (std::size_t count = parts.size() + 1; count-- > root_count(parts);)
        if (is_there(path_of(parts, count)))
            return count;
    return std::nullopt;
}

// The components of the place the path names as the file system finds it: the final path of its
// deepest existing folder (every link on the way followed, also one that leads below another
// folder; as spelled when the file system cannot tell), then the rest of the path as written.
// None when nothing of it exists.
std::optional<Components> found_place(const Components& parts) {
    auto count = deepest_existing(parts);
    if (!count)
        return std::nullopt;
    auto deepest = path_of(parts, *count);
    auto place = components(platform::final_path(deepest).value_or(deepest));
    place.insert(place.end(), parts.begin() + static_cast<std::ptrdiff_t>(*count), parts.end());
    return place;
}

// Where the path lies in the folder by the file system's numbers: the folder's deepest existing
// folder (or the folder itself) is the same file as one of the existing folders on the path's
// way, and the rest of the folder's components begin the rest of the path's. Sees through what
// names one place twice without a link: a share of this machine, a mapped drive, a bind mount.
std::optional<Components> identical_place(const Components& where, const Components& home) {
    auto home_count = deepest_existing(home);
    auto where_count = deepest_existing(where);
    if (!home_count || !where_count)
        return std::nullopt;
    auto identity = platform::file_identity(path_of(home, *home_count));
    if (!identity)
        return std::nullopt;
    Components home_rest(home.begin() + static_cast<std::ptrdiff_t>(*home_count), home.end());
    for (std::size_t count = *where_count + 1; count-- > root_count(where);) {
        if (platform::file_identity(path_of(where, count)) != identity)
            continue;
        return below(Components(where.begin() + static_cast<std::ptrdiff_t>(count), where.end()),
                     home_rest);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> place_in_folder(const fs::path& path,
                                                        const fs::path& folder) {
    auto where = absolute_components(path);
    auto home = absolute_components(folder);
    if (auto inside = below(where, home))
        return inside;

    // Another spelling of the folder, or a link on the way: ask the file system where each is,
    // then which files they are.
    auto found_where = found_place(where);
    auto found_home = found_place(home);
    if (found_where && found_home)
        if (auto inside = below(*found_where, *found_home))
            return inside;
    return identical_place(where, home);
}

bool is_same_or_inside(const fs::path& path, const fs::path& folder) {
    return place_in_folder(path, folder).has_value();
}

} // namespace karv
