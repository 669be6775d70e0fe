#pragma once
// Windows command lines: the C-runtime quoting that programs split their arguments by, and the
// escaping cmd.exe needs on top of it so that no argument can change what a line of cmd does.

#include "core/error.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace karv {

// The elements joined by blanks, each quoted so that the C runtime's argument splitting gives
// it back unchanged: double quotes around an element that is empty or holds a blank or a tab;
// backslashes doubled where they come before a double quote (or the closing quote), and a
// backslash before each double quote of the element.
std::string quote_command_line(const std::vector<std::string>& elements);

// The text as UTF-16 code units (surrogate pairs beyond the basic plane) with one zero unit at
// the end.
std::u16string to_wide(std::string_view utf8);

// Where a line for cmd.exe is read: from a batch file (where "%%" stands for one "%") or as the
// command line of `cmd.exe /c` (where an undefined "%name%" stays as typed).
enum class CmdContext { BatchFile, CommandLine };

// A line that makes cmd.exe run args[0] with args[1..] such that the program's C runtime gives
// back every element unchanged as one argument, whatever characters it holds (blanks, quotes,
// "&", "|", "<", ">", "(", ")", "^", "%", "!"): the C-runtime quoting first, then every double
// quote and every character special to cmd escaped with "^" so that cmd never enters its
// quoted state, and "%" made literal ("%%" in a batch file, "^%" on a command line). The
// program's name is put in plain double quotes when it needs any.
// A carriage return, line feed or NUL character cannot be carried by a line of cmd at all:
// such an element gives the Process error "{}: an argument holds a line break or NUL, which
// cmd.exe cannot pass on" with args[0]. An empty list gives "nothing to run".
// The line must reach cmd.exe unaltered (for example as a line of a batch file); passing it on
// through another round of C-runtime quoting would undo the escaping.
Result<std::string> cmd_command_line(const std::vector<std::string>& args, CmdContext context);

// The parameters of an elevated cmd.exe that runs one batch script, whatever the script's path
// holds (a user's temporary folder may hold "&", "^", "(", ")", "%" or blanks):
// "/d /v:off /s /c " and the path between two pairs of double quotes. "/d" keeps AutoRun
// commands out, "/v:off" "!" expansion; with "/s" cmd removes only the outer pair, so the path
// stays quoted. Each "%" of the path stands outside the quotes as "\"%\"": cmd expands "%name%"
// even between quotes, and no variable's name holds a double quote.
// They are cmd's own command line: handed on through another round of C-runtime quoting they
// would no longer work.
std::string cmd_script_parameters(std::string_view script_path);

// cmd.exe's reading of "%" in a batch file: the text with every "%" doubled.
std::string cmd_batch_percent(std::string_view text);

} // namespace karv
