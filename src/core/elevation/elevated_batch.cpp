#include "core/elevation/elevated_batch.hpp"

#include "core/lifecycle/file_io.hpp"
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

// One command exactly, and its failure matters: its exit code is the batch's by itself.
bool needs_status_tracking(const std::vector<BatchCommand>& commands) {
    return !(commands.size() == 1 && !commands.front().failure_expected);
}

bool holds_non_ascii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool holds_non_ascii(const std::vector<BatchCommand>& commands) {
    for (const auto& command : commands)
        for (const auto& arg : command.args)
            if (holds_non_ascii(arg))
                return true;
    return false;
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

Result<std::string> batch_script(const std::vector<BatchCommand>& commands,
                                 const fs::path& log_path) {
    bool tracking = needs_status_tracking(commands);
    // The log's folder is the user's own temporary folder; only "%" means anything to cmd
    // between double quotes. A folder beyond ASCII is named through the batch's own folder
    // (%~dp0, where the log lies): its bytes would depend on the code page cmd reads the batch
    // in, and a cmd without a console of its own cannot switch that to UTF-8.
    std::string log_text = path_text(log_path);
    std::string log_name = holds_non_ascii(log_text)
                               ? "%~dp0" + cmd_batch_percent(path_text(log_path.filename()))
                               : cmd_batch_percent(log_text);
    std::string redirect = fmt::format(" >> \"{}\" 2>&1", log_name);

    std::string script = "@echo off";
    script += kEnd;
    // cmd reads a batch file in the console's OEM code page; a path or argument beyond ASCII
    // (a profile folder such as C:\Users\José) would otherwise name something else.
    if (holds_non_ascii(commands)) {
        script += "chcp 65001 >nul";
        script += kEnd;
    }
    if (tracking) {
        script += "set karv_status=0";
        script += kEnd;
    }
    for (const auto& command : commands) {
        auto line = cmd_command_line(command.args, CmdContext::BatchFile);
        if (!line)
            return std::move(line).error();
        script += *line + (command.discard_output ? std::string(" >nul 2>&1") : redirect);
        script += kEnd;
        if (tracking && !command.failure_expected) {
            script += "if %ERRORLEVEL% neq 0 if %karv_status% equ 0 set karv_status=%ERRORLEVEL%";
            script += kEnd;
        }
    }
    if (tracking) {
        script += "exit %karv_status%";
        script += kEnd;
    }
    return script;
}

Result<RunOutput> run_elevated(std::string_view tag, const std::vector<BatchCommand>& commands) {
    auto folder = TempDir::create(fmt::format("{}-", tag));
    if (!folder)
        return std::move(folder).error();

    auto script_path = folder->path() / path_from_utf8(fmt::format("{}.cmd", tag));
    auto log_path = script_path;
    log_path.replace_extension("log");

    auto script = batch_script(commands, log_path);
    if (!script)
        return std::move(script).error();
    KARV_TRY(write_file_bytes(script_path, *script));

    // The user's temporary folder may hold characters cmd reads as its own ("R&D"): the path
    // goes to cmd in its own quoting, not the C runtime's.
    auto code =
        platform::elevate_command_line("cmd.exe", cmd_script_parameters(path_text(script_path)));
    if (!code)
        return std::move(code).error();

    RunOutput out;
    if (auto bytes = read_bytes(log_path))
        out.stdout_text = decode(*bytes);
    out.exit_code = *code;
    if (out.exit_code != 0)
        out.stderr_text = out.stdout_text;
    return out;
}

} // namespace karv
