#pragma once
// How the simulated cmd.exe reads a line, with cmd's own rules: "%" expansion first (in a batch
// file "%%" is one "%" and an undefined variable vanishes; on a command line an undefined
// "%name%" stays as typed; "%name:~start,length%" is part of a defined value), then one pass that
// toggles the quoted state at every double quote (a backslash escapes nothing), takes "^" outside
// quotes as an escape of the next character, and splits at "&", "&&", "||" and "|" and takes out
// the redirections "<", ">", ">>", "n>", "n>>" and "n>&m" with their targets. A program then splits
// the rest of its line into arguments by the C runtime's rules.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fake::cmd {

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Env = std::map<std::string, std::string, NoCaseLess>;

enum class Mode { BatchFile, CommandLine };

// Phase one. `batch_args` are %0..%9 (the script first) and `all_args` is %*: the script's
// arguments as they were written on its command line, delimiters and all; `dynamic` answers
// variables that are not in the environment (ERRORLEVEL, CD) and gives none for the unknown.
std::string
expand_percent(std::string_view line, Mode mode, const Env& env,
               const std::vector<std::string>& batch_args, std::string_view all_args,
               const std::function<std::optional<std::string>(const std::string&)>& dynamic);

struct Redirect {
    enum class Kind { Read, Write, Append, Duplicate };
    int handle = 1; // 0, 1, 2 (others are accepted and ignored)
    Kind kind = Kind::Write;
    std::string target;   // the file, quotes removed
    int duplicate_of = 1; // for Kind::Duplicate
};

// One command: its text with carets and redirections taken out (quotes kept).
struct Simple {
    std::string text;
    std::vector<Redirect> redirects;
};

using Pipeline = std::vector<Simple>;

enum class Join { Always, IfSucceeded, IfFailed }; // "&", "&&", "||"

struct ChainItem {
    Join join = Join::Always; // how it follows the one before (the first: Always)
    Pipeline pipeline;
};

// Phase two. A syntax error (a redirection without a target, an operator with nothing before
// it) gives none, with cmd's message in `error`.
std::optional<std::vector<ChainItem>> parse_line(std::string_view line, std::string& error);

// The command's first token (quotes removed; a leading "@" and blanks skipped) and the rest of
// its text as the program receives it.
struct CommandWords {
    std::string program;
    std::string rest;
};
CommandWords split_program(std::string_view text);

// The C runtime's splitting of a command line's arguments (after the program's name).
std::vector<std::string> crt_split(std::string_view text);

// What `cmd /c` does with the text after "/c": when it starts with a double quote, the first
// and last double quotes are removed unless there are exactly two, nothing special stands
// between them, a blank does, and they enclose an existing file.
std::string strip_outer_quotes(std::string_view text, bool always);

} // namespace fake::cmd
