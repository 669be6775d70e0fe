#include "cli/quote_hint.hpp"

#include "core/lifecycle/file_io.hpp"

#include <filesystem>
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

} // namespace

std::string trailing_quote_hint(const Command& command, const Error& error) {
    for (const auto* path : path_arguments(command)) {
        std::string text = path_text(*path);
        if (text.empty() || text.back() != '"')
            continue;
        // The error names the path, or the part of it an operation made absolute or kept.
        std::string last = path_text(path->filename());
        if (last.empty() || error.text().find(last) == std::string::npos)
            continue;
        return " — the path ends in a double quote: a backslash right before a closing quote "
               "makes the quote part of the argument, so leave the trailing backslash off (or "
               "double it)";
    }
    return {};
}

} // namespace karv::cli
