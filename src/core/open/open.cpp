#include "core/open/open.hpp"

#include "core/elevation/command_line.hpp"
#include "core/platform/command_line_launch.hpp"
#include "core/platform/process.hpp"
#include "core/process/runner.hpp"
#include "core/wsl/wsl.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace karv {
namespace {

constexpr std::string_view kUncRoot = "\\\\wsl.localhost";

Status require_registered(std::string_view name) {
    auto registered = is_registered(name);
    if (!registered.ok())
        return std::move(registered).error();
    if (!registered.value())
        return error_message(fmt::format("{}: not registered", name));
    return success();
}

// cmd.exe reads its command line itself: the line after /c is escaped so that cmd runs the
// program with exactly these arguments, whatever the start directory or proxy values hold.
// "/d" keeps the registry's AutoRun commands out and "/v:off" the "!" expansion a registry
// setting may turn on; with "/s" cmd removes exactly the outer pair of quotes put around the
// line.
Status start_through_cmd(const Args& args) {
    auto line = cmd_command_line(args, CmdContext::CommandLine);
    if (!line)
        return std::move(line).error();
    if (auto failure = platform::launch_detached_command_line(
            "cmd.exe", fmt::format("/d /v:off /s /c \"{}\"", *line))) {
        if (failure->not_found)
            return Error::process("cmd.exe not found");
        return Error::process(fmt::format("cmd.exe: {}", failure->text));
    }
    return success();
}

} // namespace

std::string unc_path(std::string_view name, std::string_view path) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty())
        return fmt::format("{}\\{}", kUncRoot, name);
    std::string inner(path);
    for (char& c : inner)
        if (c == '/')
            c = '\\';
    return fmt::format("{}\\{}\\{}", kUncRoot, name, inner);
}

std::string shell_word(std::string_view value) {
    if (value.find('\0') != std::string_view::npos)
        return "''";
    auto safe = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
    };
    bool bare = !value.empty();
    for (char c : value)
        bare = bare && safe(c);
    if (bare)
        return std::string(value);
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out += "'\"'\"'";
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::string export_line(const platform::EnvList& exports) {
    std::string line;
    for (const auto& [name, value] : exports)
        line += fmt::format("export {}={}; ", name, shell_word(value));
    return line + "exec bash -l";
}

std::string escape_for_terminal(std::string_view argument) {
    std::string out;
    for (char c : argument) {
        if (c == ';')
            out += '\\';
        out += c;
    }
    return out;
}

bool windows_terminal_on_path() {
    return platform::find_program("wt.exe", std::nullopt).has_value();
}

Status open_in_explorer(std::string_view name, std::string_view path) {
    return spawn_detached({"explorer.exe", unc_path(name, path)});
}

Status open_in_code(std::string_view name, std::string_view directory) {
    // The name goes into "wsl+<name>" and so through code.cmd's second reading as well, where
    // these would start commands, redirect, expand variables or open a block; a control
    // character has no place on a command line. Refused before any program runs.
    auto unsafe_in_name = [](char c) {
        return std::string_view("\"&|<>^%!()").find(c) != std::string_view::npos ||
               static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    };
    if (std::any_of(name.begin(), name.end(), unsafe_in_name))
        return error_message(fmt::format("{}: VS Code cannot be opened for a distribution whose "
                                         "name holds any of \" & | < > ^ % ! ( ) or a control "
                                         "character",
                                         name));
    // VS Code's `code` is a batch file (code.cmd) that hands its arguments on with %*, so cmd
    // reads them a second time, where an argument without blanks is not quoted: these
    // characters would start commands or redirections there, and "%name%" or "!name!" would
    // bring in a variable's text, quoted or not. Checked here, before anything runs, so the
    // command line and the window refuse the same directories.
    if (directory.find_first_of("\"&|<>^%!") != std::string_view::npos)
        return error_message(fmt::format("{}: VS Code cannot be opened in a directory whose "
                                         "name holds any of \" & | < > ^ % !",
                                         directory));
    KARV_TRY(require_registered(name));
    // VS Code puts its launcher, a batch file, on PATH; nothing else stands for it.
    auto code = program_path("code.cmd");
    if (!code)
        return std::move(code).error();
    return start_through_cmd(
        {*code, "--remote", fmt::format("wsl+{}", name), std::string(directory)});
}

Status open_terminal(std::string_view name, std::string_view directory,
                     const platform::EnvList& exports) {
    KARV_TRY(require_registered(name));
    auto wsl = program_path("wsl.exe");
    if (!wsl)
        return std::move(wsl).error();
    Args inner{*wsl, "-d", std::string(name), "--cd", std::string(directory)};
    if (!exports.empty()) {
        for (const char* word : {"--", "bash", "-lc"})
            inner.emplace_back(word);
        inner.push_back(export_line(exports));
    }
    std::string title = fmt::format("WSL: {}", name);

    if (windows_terminal_on_path()) {
        Args args{"wt.exe", "new-tab", "--title", title};
        args.insert(args.end(), inner.begin(), inner.end());
        for (size_t i = 1; i < args.size(); ++i)
            args[i] = escape_for_terminal(args[i]);
        return spawn_detached(args);
    }
    // `start` takes its first quoted argument as the window's title and does not read
    // backslash escapes in it: a quote in the title could end it early.
    std::erase(title, '"');
    Args args{"start", title};
    args.insert(args.end(), inner.begin(), inner.end());
    return start_through_cmd(args);
}

} // namespace karv
