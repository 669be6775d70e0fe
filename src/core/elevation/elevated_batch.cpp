#include "core/elevation/elevated_batch.hpp"

#include "core/lifecycle/file_io.hpp"
#include "core/platform/codepage.hpp"
#include "core/platform/elevation.hpp"
#include "core/process/decode.hpp"
#include "core/util/temp_dir.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <fstream>
#include <sstream>

namespace karv {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEnd = "\r\n";

// The lines every batch starts with. cmd reads an environment variable named ERRORLEVEL in place
// of the last exit code, and the elevated cmd.exe gets the user's own variables ("setx ERRORLEVEL
// 0" would make every failure a success, and a value holding "&" would run commands): the
// variable goes before anything reads it. The batch's other variables are set before they are
// read.
constexpr std::string_view kPreamble = "@echo off\r\nset ERRORLEVEL=\r\n";

// The exit code of a UTF-8 batch that stopped at its probe: one that cmd itself never gives, and
// below 128, which even an 8-bit exit status (the posix stand-in's) carries unchanged.
constexpr int kProbeRefused = 86;

// One command exactly, and its failure matters: its exit code is the batch's by itself.
bool needs_status_tracking(const std::vector<BatchCommand>& commands,
                           const std::vector<Args>& undo) {
    return !(commands.size() == 1 && !commands.front().failure_expected && undo.empty());
}

fs::path beside_log(const fs::path& log_path, std::size_t n, std::string_view extension) {
    auto name = path_text(log_path.stem()) + "." + std::to_string(n) + "." + std::string(extension);
    return log_path.parent_path() / path_from_utf8(name);
}

bool holds_non_ascii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A file beside the batch, between double quotes on one of its lines. The folder is the user's
// own temporary folder; only "%" means anything to cmd between double quotes. A folder beyond
// ASCII is named through the batch's own folder (%~dp0), which cmd takes from its command line,
// not from the bytes of the script: so the logs are found whatever code page cmd reads the
// script in, and a temporary folder beyond the OEM code page does not force UTF-8 on a batch
// whose commands fit in it. Not for a folder that holds "%": Wine's cmd.exe reads the "%" that
// %~dp0 brings in once more and runs nothing of the line, so such a folder is written out, in
// the batch's own code page (or UTF-8, which the batch checks that cmd reads).
std::string batch_quoted(const fs::path& path) {
    std::string text = path_text(path);
    if (holds_non_ascii(text) && text.find('%') == std::string::npos)
        return "\"%~dp0" + cmd_batch_percent(path_text(path.filename())) + "\"";
    return "\"" + cmd_batch_percent(text) + "\"";
}

std::optional<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(buffer).str();
}

} // namespace

fs::path step_log_path(const fs::path& log_path, std::size_t n) {
    return beside_log(log_path, n, "log");
}

fs::path step_failed_path(const fs::path& log_path, std::size_t n) {
    return beside_log(log_path, n, "failed");
}

Result<std::string> batch_script(const std::vector<BatchCommand>& commands,
                                 const fs::path& log_path, const std::vector<Args>& undo) {
    bool tracking = needs_status_tracking(commands, undo);
    bool all_or_nothing = !undo.empty();

    std::string script(kPreamble);
    if (tracking) {
        script += "set karv_status=0";
        script += kEnd;
    }
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const auto& command = commands[i];
        auto line = cmd_command_line(command.args, CmdContext::BatchFile);
        if (!line)
            return std::move(line).error();
        if (all_or_nothing)
            script += "if %karv_status% equ 0 ";
        script += *line;
        script += command.discard_output
                      ? std::string(" >nul 2>&1")
                      : " >> " + batch_quoted(step_log_path(log_path, i + 1)) + " 2>&1";
        script += kEnd;
        if (tracking && !command.failure_expected) {
            // The mark tells which command's output holds the reason of the failure.
            script += "if %ERRORLEVEL% neq 0 if %karv_status% equ 0 "
                      "set karv_status=%ERRORLEVEL%& echo.>" +
                      batch_quoted(step_failed_path(log_path, i + 1));
            script += kEnd;
        }
    }
    for (const auto& args : undo) {
        auto line = cmd_command_line(args, CmdContext::BatchFile);
        if (!line)
            return std::move(line).error();
        script += "if %karv_status% neq 0 " + *line + " >nul 2>&1";
        script += kEnd;
    }
    if (tracking) {
        script += "exit %karv_status%";
        script += kEnd;
    }
    return script;
}

Result<std::string> batch_file_bytes(std::string_view script, unsigned code_page,
                                     const std::string& chcp) {
    if (auto bytes = platform::utf8_to_code_page(script, code_page))
        return std::move(*bytes);
    // Read in any other code page, the UTF-8 lines are other characters, and in a double-byte
    // code page a trail byte swallows the "^" that escapes the next "&", or the "%" of "%%". A
    // cmd.exe may refuse the switch, or take it and still read the file in the OEM code page
    // (Wine's does both), so the batch tests its own reading: "一" is one character in UTF-8, a
    // pair and a lone byte in every double-byte code page, three in a single-byte one. Its last
    // byte, 0x80, leads no pair anywhere, so nothing after it is swallowed. Every other byte up
    // to the decision is ASCII, read alike in every code page: the answer is the exit code
    // alone, since naming a file for it would take the temporary folder's path, which may be
    // neither ASCII nor safe to name through %~dp0.
    auto chcp_line = cmd_command_line({chcp, "65001"}, CmdContext::BatchFile);
    if (!chcp_line)
        return std::move(chcp_line).error();
    std::string check = *chcp_line + " >nul";
    check += kEnd;
    check += "set karv_probe=\xE4\xB8\x80";
    check += kEnd;
    check += fmt::format("if not \"%karv_probe:~1%\"==\"\" exit {}", kProbeRefused);
    check += kEnd;
    std::string utf8(script);
    auto first_end = utf8.find(kEnd);
    auto at = utf8.starts_with(kPreamble)      ? kPreamble.size()
              : first_end == std::string::npos ? 0
                                               : first_end + kEnd.size();
    utf8.insert(at, check);
    return utf8;
}

namespace {

// Whether any command of the batch left its log or its failure mark: a batch that stopped at its
// probe left neither. (Only a lone command whose output is discarded leaves no trace at all.)
bool any_command_ran(std::size_t count, const fs::path& log_path) {
    std::error_code ec;
    for (std::size_t n = 1; n <= count; ++n)
        if (fs::exists(step_log_path(log_path, n), ec) ||
            fs::exists(step_failed_path(log_path, n), ec))
            return true;
    return false;
}

// The command with its program named by its full path: the elevated cmd.exe would look for a
// bare name in its current folder first, and run what lies there with administrator rights.
Result<Args> named_by_full_path(Args args) {
    if (args.empty())
        return Error::process("nothing to run");
    auto path = program_path(args.front());
    if (!path)
        return std::move(path).error();
    args.front() = std::move(*path);
    return args;
}

} // namespace

Result<ElevatedRun> run_elevated_batch(std::string_view tag,
                                       const std::vector<BatchCommand>& commands,
                                       const std::vector<Args>& undo) {
    // Everything is looked up before anything is elevated: a program found nowhere is the
    // runner's error, and the user is not asked for a batch that cannot run.
    auto cmd = program_path("cmd.exe");
    if (!cmd)
        return std::move(cmd).error();
    // A batch beyond the OEM code page switches it with chcp.com, named like every other program.
    auto chcp = program_path("chcp.com");
    if (!chcp)
        return std::move(chcp).error();
    std::vector<BatchCommand> named = commands;
    for (auto& command : named) {
        auto args = named_by_full_path(std::move(command.args));
        if (!args)
            return std::move(args).error();
        command.args = std::move(*args);
    }
    std::vector<Args> named_undo;
    for (const auto& undo_args : undo) {
        auto args = named_by_full_path(undo_args);
        if (!args)
            return std::move(args).error();
        named_undo.push_back(std::move(*args));
    }

    auto folder = TempDir::create(fmt::format("{}-", tag));
    if (!folder)
        return std::move(folder).error();

    auto script_path = folder->path() / path_from_utf8(fmt::format("{}.cmd", tag));
    auto log_path = script_path;
    log_path.replace_extension("log");

    auto script = batch_script(named, log_path, named_undo);
    if (!script)
        return std::move(script).error();
    unsigned code_page = platform::oem_code_page();
    bool probed = !platform::utf8_to_code_page(*script, code_page);
    auto bytes = batch_file_bytes(*script, code_page, *chcp);
    if (!bytes)
        return std::move(bytes).error();
    KARV_TRY(write_file_bytes(script_path, *bytes));

    // The user's temporary folder may hold characters cmd reads as its own ("R&D"): the path
    // goes to cmd in its own quoting, not the C runtime's.
    auto code = platform::elevate_command_line(path_from_utf8(*cmd),
                                               cmd_script_parameters(path_text(script_path)));
    if (!code)
        return std::move(code).error();
    if (probed && *code == kProbeRefused && !any_command_ran(commands.size(), log_path))
        return Error::process(
            fmt::format("nothing was run: cmd.exe did not read the batch as UTF-8 (code page "
                        "65001), and code page {} cannot hold the text of its commands",
                        code_page));

    ElevatedRun run;
    RunOutput& out = run.output;
    std::optional<std::string> failed_text;
    for (std::size_t n = 1; n <= commands.size(); ++n) {
        // Each log is decoded on its own: the commands may write different encodings.
        std::string text;
        auto bytes = read_bytes(step_log_path(log_path, n));
        if (bytes)
            text = decode(*bytes);
        // A batch that ended with 0 ran every command, and each one's redirection made its log:
        // a log missing then is a line that cmd did not read as it was written.
        std::error_code ec;
        if (!bytes && *code == 0 && !commands[n - 1].discard_output &&
            !fs::exists(step_log_path(log_path, n), ec))
            return Error::process(
                fmt::format("the elevated batch ended with exit code 0 without running {}",
                            commands[n - 1].args.front()));
        if (!failed_text && fs::exists(step_failed_path(log_path, n), ec)) {
            failed_text = text;
            run.failed_command = n - 1;
        }
        out.stdout_text += text;
    }
    out.exit_code = *code;
    if (out.exit_code != 0) {
        out.stderr_text = failed_text.value_or(out.stdout_text);
        // A batch of one command that decides leaves no mark: its code is the batch's.
        if (!needs_status_tracking(commands, undo))
            run.failed_command = 0;
    }
    return run;
}

Result<RunOutput> run_elevated(std::string_view tag, const std::vector<BatchCommand>& commands,
                               const std::vector<Args>& undo) {
    auto run = run_elevated_batch(tag, commands, undo);
    if (!run)
        return std::move(run).error();
    return std::move(run->output);
}

} // namespace karv
