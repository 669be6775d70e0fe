#include "core/platform/program_lookup.hpp"

#include "core/platform/process.hpp"
#include "core/text/path_text.hpp"

namespace karv::platform {

namespace fs = std::filesystem;

namespace {

bool ends_with_exe(std::string_view name) {
    if (name.size() < 4)
        return false;
    auto tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' &&
           (tail[3] | 0x20) == 'e';
}

bool has_folder(std::string_view program) {
    return program.find('/') != std::string_view::npos ||
           program.find('\\') != std::string_view::npos || program.find(':') == 1;
}

bool is_file(const fs::path& path) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        // A link that cannot be followed, such as the app execution alias by which Windows
        // Terminal's wt.exe is installed, is judged by itself; CreateProcess starts it.
        status = fs::symlink_status(path, ec);
        return !ec && fs::exists(status) && !fs::is_directory(status);
    }
    return fs::is_regular_file(status);
}

// The folders of a PATH value that the lookup searches, in order. cmd takes the double quotes
// around an entry off. An entry that names no whole path (".", ".\", "bin") would be a folder of
// wherever the current folder happens to be, as an empty entry would: both are skipped.
std::vector<fs::path> split_path_list(std::string_view list) {
    std::vector<fs::path> dirs;
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = list.find(lookup::path_separator(), start);
        if (end == std::string_view::npos)
            end = list.size();
        auto entry = list.substr(start, end - start);
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
            entry = entry.substr(1, entry.size() - 2);
        if (lookup::absolute_entry(entry))
            dirs.push_back(path_from_utf8(entry));
        start = end + 1;
    }
    return dirs;
}

std::optional<std::string> path_of(const EnvList& env) {
    for (const auto& [name, value] : env)
        if (lookup::same_variable(name, "PATH"))
            return value;
    return std::nullopt;
}

// The folders searched for a program that is not Windows' own, in order.
std::vector<fs::path> search_dirs(const std::optional<EnvList>& env) {
    std::vector<fs::path> dirs;
    if (env)
        if (auto path = path_of(*env))
            dirs = split_path_list(*path);
    if (auto path = path_of(current_environment()))
        for (auto& dir : split_path_list(*path))
            dirs.push_back(std::move(dir));
    return dirs;
}

} // namespace

std::optional<fs::path> find_program(std::string_view program, const std::optional<EnvList>& env) {
    if (program.empty())
        return std::nullopt;
    if (has_folder(program)) {
        fs::path given = path_from_utf8(program);
        if (!ends_with_exe(program)) {
            fs::path with_exe = path_from_utf8(std::string(program) + ".exe");
            if (is_file(with_exe))
                return with_exe;
        }
        return given;
    }
    std::string name(program);
    if (!path_from_utf8(name).has_extension())
        name += ".exe";
    if (auto own = lookup::system_program(name)) {
        if (is_file(*own))
            return own;
        return std::nullopt;
    }
    for (const auto& dir : search_dirs(env)) {
        auto candidate = dir / path_from_utf8(name);
        if (is_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace karv::platform
