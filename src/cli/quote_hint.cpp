#include "cli/quote_hint.hpp"

#include "core/lifecycle/file_io.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <vector>

namespace karv::cli {

namespace {

std::vector<const std::filesystem::path*> path_arguments(const Command& command) {
    using C = Command;
    if (auto* arm = std::get_if<C::Export>(&command.value))
        return {&arm->file};
    if (auto* arm = std::get_if<C::Restore>(&command.value))
        return {&arm->file};
    if (auto* arm = std::get_if<C::Move>(&command.value))
        return {&arm->directory};
    return {};
}

// The export's own failures once wsl.exe has run with the file: they name the distribution,
// not the file, yet the file is what wsl.exe could not write.
bool export_failed_on_its_file(const Command& command, const Error& error) {
    const auto* arm = std::get_if<Command::Export>(&command.value);
    if (!arm)
        return false;
    const std::string& text = error.text();
    return text == fmt::format("{}: export produced no data", arm->name) ||
           text.starts_with(fmt::format("{}: export failed — ", arm->name));
}

} // namespace

std::string trailing_quote_hint(const Command& command, const Error& error) {
    for (const auto* path : path_arguments(command)) {
        std::string text = path_text(*path);
        if (text.empty() || text.back() != '"')
            continue;
        // The error names the path, or the part of it an operation made absolute or kept.
        std::string last = path_text(path->filename());
        bool about_path = !last.empty() && error.text().find(last) != std::string::npos;
        if (!about_path && !export_failed_on_its_file(command, error))
            continue;
        return " — the path ends in a double quote: a backslash right before a closing quote "
               "makes the quote part of the argument, so leave the trailing backslash off (or "
               "double it)";
    }
    return {};
}

} // namespace karv::cli
