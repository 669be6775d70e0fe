#pragma once
// Elevated batches: work that needs administrator rights is written as a batch script in a
// fresh temporary folder, and only cmd.exe running that script is elevated, so the user answers
// one prompt per batch. Every command's output goes to a log beside the script; the log comes
// back as a RunOutput.

#include "core/elevation/command_line.hpp"
#include "core/error.hpp"
#include "core/process/runner.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace karv {

// One command of a batch: the program first, then its arguments.
struct BatchCommand {
    Args args;
    // True for a command whose failure is expected and harmless (for example deleting an old
    // rule that may not exist): its exit code never decides the batch's.
    bool failure_expected = false;
    // True to send the command's output to the null device instead of the log: the message of
    // an expected failure would otherwise stand first in the log and be taken for the reason
    // of a real failure after it.
    bool discard_output = false;
};

// The script: "@echo off" and "set ERRORLEVEL=" (the user's own variable of that name would
// stand in for every exit code the batch tests), then one line per command (its
// cmd_command_line for a batch file,
// " >> ", the command's own log in double quotes, " 2>&1"; " >nul 2>&1" for a command whose
// output is discarded), every line ended by CR LF. Command n (counted from 1) logs to
// step_log_path(log_path, n). A log or mark path beyond ASCII without a "%" in it is written as
// "%~dp0" and its file name: both lie beside the batch.
// A batch of exactly one command whose failure matters, without undo commands, exits with that
// command's code and needs nothing more. Any other batch tracks its status: "set karv_status=0"
// after those two lines, after each command whose failure matters the line
// "if %ERRORLEVEL% neq 0 if %karv_status% equ 0 set karv_status=%ERRORLEVEL%& echo.>" and that
// command's failure mark (step_failed_path) in double quotes, and at the end
// "exit %karv_status%", so the batch exits with the first exit code that matters (0 when none
// failed).
// Without undo commands every command runs. With them the batch is all or nothing: each command
// runs only while nothing has failed ("if %karv_status% equ 0 " before it), and after a failure
// the undo commands run ("if %karv_status% neq 0 " before each, output discarded, their own
// failures ignored) before the batch exits with the failing code.
// Error: the Process error of cmd_command_line for an argument that cmd cannot carry.
Result<std::string> batch_script(const std::vector<BatchCommand>& commands,
                                 const std::filesystem::path& log_path,
                                 const std::vector<Args>& undo = {});

// The bytes of the script's file. cmd.exe reads a batch file in its console's code page, which
// starts as the system's OEM code page, until a "chcp" line has run, and not every cmd.exe
// reads UTF-8 after "chcp 65001" (Wine's refuses the switch without a console, and with one
// takes it but goes on reading the file in the OEM code page). So the script is written in
// `code_page` when every character of it has its own form there (no "chcp" line then),
// otherwise as UTF-8 with these lines after the first two ("@echo off", "set ERRORLEVEL="):
//   <chcp> 65001 >nul
//   set karv_probe=一
//   if not "%karv_probe:~1%"=="" exit 86
// which end the batch with the code 86 before its first command unless cmd read the probe
// as the one character it is in UTF-8. `chcp` is the full path of chcp.com (in the system
// folder), written as cmd_command_line writes a program. Nothing up to that decision but the
// probe's character is beyond ASCII: a script starts with "@echo off" (a script without the
// second line gets the probe after its first). A system folder beyond ASCII would be misread
// before the switch; chcp.com is then not found, and the probe stops the batch all the same.
// Error: the Process error of cmd_command_line for a `chcp` that cmd cannot carry.
Result<std::string> batch_file_bytes(std::string_view script, unsigned code_page,
                                     const std::string& chcp);

// The log of command n of a batch whose log is `log_path` ("<tag>.log" gives "<tag>.n.log"), and
// the mark the batch leaves when that command fails ("<tag>.n.failed").
std::filesystem::path step_log_path(const std::filesystem::path& log_path, std::size_t n);
std::filesystem::path step_failed_path(const std::filesystem::path& log_path, std::size_t n);

// Runs the commands as one elevated batch in a working folder "<tag>-XXXXXX" of the user's
// temporary folder (script "<tag>.cmd" in the bytes batch_file_bytes gives for the system's OEM
// code page, logs "<tag>.n.log"), removed on every way out. The elevated program is cmd.exe
// with cmd_script_parameters of the script's path; it works in the system folder. cmd.exe,
// chcp.com and every program of the batch are named by the full path that find_program gives
// (Windows' own programs in the system folder, any other in an absolute folder of PATH), so
// nothing is looked for in the current folder or beside karv.exe. `undo` makes the batch all
// or nothing (see batch_script).
// The result: stdout_text is the commands' logs, each decoded, in their order (empty when none
// can be read); when the exit code is not 0, stderr_text is the log of the command that failed
// first (the whole text when no command left its failure mark), else empty; exit_code is the
// elevated cmd.exe's.
// A non-zero exit code is no error: the caller builds its own message, usually followed by
// " — " and error_head of the result.
// Errors: "{} not found" (Process) for cmd.exe, chcp.com or a program found nowhere, before
// anything is written or elevated; the Io error of the folder or script; the errors of elevation
// ("administrator permission was declined", "could not elevate cmd.exe (error N)"); the Process
// error of an argument that cmd cannot carry (nothing elevated then); the Process error "nothing
// was run: cmd.exe did not read the batch as UTF-8 (code page 65001), and code page N cannot hold
// the text of its commands" for a UTF-8 batch that cmd read in another code page (it ended with 86,
// and no command left its log or failure mark); the Process error
// "the elevated batch ended with exit code 0 without running P" when cmd.exe ended with 0 while
// the log of a command P (whose output is not discarded) is missing, so that command's line
// never ran.
Result<RunOutput> run_elevated(std::string_view tag, const std::vector<BatchCommand>& commands,
                               const std::vector<Args>& undo = {});

// run_elevated's output together with the command that failed first, for a caller whose
// judgement of a failure depends on which command it was.
struct ElevatedRun {
    RunOutput output;
    // Its index in `commands`; none when the exit code is 0 or no command is known to have
    // failed.
    std::optional<std::size_t> failed_command;
};
Result<ElevatedRun> run_elevated_batch(std::string_view tag,
                                       const std::vector<BatchCommand>& commands,
                                       const std::vector<Args>& undo = {});

} // namespace karv
