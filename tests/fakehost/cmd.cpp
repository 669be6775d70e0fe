// The simulated cmd.exe: `cmd.exe [/s] [/d] ... /c <command line>`, running either one command
// line or, when that names a .cmd or .bat file, the batch script line by line, with cmd's own
// reading of each line (see cmd_syntax.hpp). Programs are looked up in PATH with PATHEXT and
// started with their standard handles as the redirections say; what a command writes is also
// put into calls.log as text, decoded. Built in: echo, rem, set, if, exit, start, cd, chcp (and
// chcp.com found as a program acts as chcp does, on this cmd's own code page).
//
// Switch "chcp": "refuse" makes "chcp <number>" answer "Invalid code page" with errorlevel 1, as
// Wine's cmd.exe does without a console; "stay" makes it answer as if it had switched while the
// batch goes on being read in the OEM code page, as Wine's cmd.exe does with a console.
//
// How the command line arrives: the real cmd.exe is handed one command line; here the caller's
// runner has already split it into arguments (by the C runtime's rules). Joining them again
// with the same quoting gives back the line the runner would have written on Windows, so the
// text after "/c" is read exactly as Windows' cmd.exe would read it. KARV_HOST_COMMAND_LINE,
// when set, is taken as that line instead (the arguments are then only logged).
//
// The stand-in never echoes commands (every script the system writes starts with "@echo off"),
// and it does not search the current folder for programs.

#include "core/elevation/command_line.hpp"
#include "core/platform/codepage.hpp"
#include "core/platform/environment.hpp"
#include "core/process/decode.hpp"
#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"
#include "core/util/temp_dir.hpp"
#include "fakehost/cmd_spawn.hpp"
#include "fakehost/cmd_syntax.hpp"
#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fake::cmd {
namespace {

namespace fs = std::filesystem;

using karv::text::lower;

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string read_bytes(const fs::path& path, std::uintmax_t from = 0) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    in.seekg(static_cast<std::streamoff>(from));
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::uintmax_t size_of(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

std::optional<long long> parse_number(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k])))
            return std::nullopt;
    return std::stoll(std::string(text));
}

// One word of an `if` condition: up to a blank or "==" outside quotes, quotes kept.
std::string take_word(std::string_view& text) {
    text = trim(text);
    std::string word;
    bool quoted = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (blank(c) || text.substr(i, 2) == "=="))
            break;
        word += c;
    }
    text.remove_prefix(i);
    return word;
}

class Interpreter {
  public:
    Interpreter() {
        for (auto& [name, value] : karv::platform::current_environment())
            env_[name] = value;
        env_.erase("KARV_HOST_COMMAND_LINE"); // meant for this cmd.exe only
        auto made = karv::TempDir::create_in(state_dir(), "cmd-");
        if (made)
            scratch_.emplace(std::move(*made));
    }

    int run_command_line(std::string_view text) {
        mode_ = Mode::CommandLine;
        execute_line(expand(text));
        return result();
    }

  private:
    Env env_;
    Mode mode_ = Mode::CommandLine;
    std::vector<std::string> batch_args_;
    std::string batch_tail_;
    int errorlevel_ = 0;
    bool exiting_ = false;
    int exit_code_ = 0;
    std::optional<karv::TempDir> scratch_;
    int scratch_count_ = 0;
    // cmd reads a batch file's lines in the console's code page: a new console starts in the
    // system's OEM code page, and a chcp line changes it for the lines after it.
    unsigned code_page_ = karv::platform::oem_code_page();

    int result() const { return exiting_ ? exit_code_ : errorlevel_; }

    std::string expand(std::string_view line) {
        return expand_percent(line, mode_, env_, batch_args_, batch_tail_,
                              [this](const std::string& name) -> std::optional<std::string> {
                                  auto n = lower(name);
                                  if (n == "errorlevel")
                                      return std::to_string(errorlevel_);
                                  if (n == "cd") {
                                      std::error_code ec;
                                      return karv::path_text(fs::current_path(ec));
                                  }
                                  return std::nullopt;
                              });
    }

    fs::path scratch_file() {
        auto dir = scratch_ ? scratch_->path() : state_dir();
        return dir / karv::path_from_utf8("stream-" + std::to_string(scratch_count_++));
    }

    void run_batch(const fs::path& script, std::vector<std::string> args, std::string tail) {
        std::ifstream in(script, std::ios::binary);
        if (!in) {
            write_err("The system cannot find the path specified.\r\n");
            errorlevel_ = 1;
            return;
        }
        std::stringstream buffer;
        buffer << in.rdbuf();
        Mode saved_mode = mode_;
        auto saved_args = batch_args_;
        auto saved_tail = batch_tail_;
        mode_ = Mode::BatchFile;
        batch_args_ = std::move(args);
        batch_tail_ = std::move(tail);
        std::istringstream lines(buffer.str());
        std::string line;
        while (!exiting_ && std::getline(lines, line)) {
            std::erase(line, '\r');
            auto start = trim(line);
            if (start.empty() || start.front() == ':')
                continue;
            execute_line(expand(as_console_text(line)));
        }
        mode_ = saved_mode;
        batch_args_ = std::move(saved_args);
        batch_tail_ = std::move(saved_tail);
    }

    // In a double-byte code page cmd takes a lead byte and the byte after it as one character,
    // whatever that byte is: a "%" or "^" behind a lead byte is swallowed, even where the pair
    // stands for no character.
    std::string as_console_text(const std::string& line) const {
        if (code_page_ == 65001)
            return line;
        auto convert = [this](std::string_view bytes) {
            return karv::platform::code_page_to_utf8(bytes, code_page_)
                .value_or(std::string(bytes));
        };
        if (!double_byte(code_page_))
            return convert(line);
        std::string text;
        for (std::size_t i = 0; i < line.size();) {
            auto lead = static_cast<unsigned char>(line[i]);
            std::size_t length = lead_byte(code_page_, lead) && i + 1 < line.size() ? 2 : 1;
            auto character = convert(std::string_view(line).substr(i, length));
            if (length == 2 && character.find("\xEF\xBF\xBD") != std::string::npos)
                character = "\xEF\xBF\xBD";
            text += character;
            i += length;
        }
        return text;
    }

    static bool double_byte(unsigned code_page) {
        return code_page == 932 || code_page == 936 || code_page == 949 || code_page == 950;
    }

    static bool lead_byte(unsigned code_page, unsigned char byte) {
        if (code_page == 932)
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        return byte >= 0x81 && byte <= 0xFE;
    }

    void execute_line(std::string_view line) {
        auto text = trim(line);
        while (!text.empty() && text.front() == '@')
            text = trim(text.substr(1));
        if (lower(std::string(text.substr(0, 3))) == "if " ||
            lower(std::string(text.substr(0, 3))) == "if\t") {
            execute_if(text.substr(3));
            return;
        }
        std::string error;
        auto chain = parse_line(text, error);
        if (!chain) {
            write_err(error + "\r\n");
            log_text(error + "\r\n");
            errorlevel_ = 255;
            return;
        }
        for (const auto& item : *chain) {
            if (exiting_)
                return;
            if (item.join == Join::IfSucceeded && errorlevel_ != 0)
                continue;
            if (item.join == Join::IfFailed && errorlevel_ == 0)
                continue;
            execute_pipeline(item.pipeline);
        }
    }

    void execute_if(std::string_view text) {
        bool negate = false;
        bool no_case = false;
        std::string word = take_word(text);
        if (lower(word) == "/i") {
            no_case = true;
            word = take_word(text);
        }
        if (lower(word) == "not") {
            negate = true;
            word = take_word(text);
        }
        bool holds = false;
        if (lower(word) == "defined") {
            holds = env_.count(take_word(text)) > 0;
        } else if (lower(word) == "errorlevel") {
            auto n = parse_number(take_word(text));
            holds = n && errorlevel_ >= *n;
        } else if (lower(word) == "exist") {
            std::string path = take_word(text);
            std::erase(path, '"');
            std::error_code ec;
            holds = fs::exists(karv::path_from_utf8(path), ec);
        } else {
            std::string left = word;
            text = trim(text);
            std::string op;
            if (text.substr(0, 2) == "==") {
                op = "==";
                text.remove_prefix(2);
            } else {
                op = lower(take_word(text));
            }
            std::string right = take_word(text);
            holds = compare(left, op, right, no_case);
        }
        if (holds != negate)
            execute_line(text);
    }

    static bool compare(std::string a, const std::string& op, std::string b, bool no_case) {
        if (no_case) {
            a = lower(a);
            b = lower(b);
        }
        if (op == "==")
            return a == b;
        auto x = parse_number(a), y = parse_number(b);
        int order = (x && y) ? (*x < *y ? -1 : *x > *y ? 1 : 0) : a.compare(b);
        if (op == "equ")
            return order == 0;
        if (op == "neq")
            return order != 0;
        if (op == "lss")
            return order < 0;
        if (op == "leq")
            return order <= 0;
        if (op == "gtr")
            return order > 0;
        if (op == "geq")
            return order >= 0;
        return false;
    }

    void execute_pipeline(const Pipeline& pipeline) {
        fs::path previous_output;
        for (std::size_t k = 0; k < pipeline.size(); ++k) {
            bool last = k + 1 == pipeline.size();
            fs::path pipe_output = last ? fs::path() : scratch_file();
            execute_simple(pipeline[k], previous_output, pipe_output);
            previous_output = pipe_output;
        }
    }

    std::optional<fs::path> resolve(std::string name) {
        if (name.empty())
            return std::nullopt;
        // Batch files name programs with Windows' separator; on a POSIX host it is "/".
        if (path_list_separator() == ':')
            std::replace(name.begin(), name.end(), '\\', '/');
        std::vector<std::string> extensions;
        if (karv::path_from_utf8(name).has_extension())
            extensions.push_back("");
        // Linux programs have no extension; the stand-in takes one as it is, last.
        bool posix_host = path_list_separator() == ':';
        std::string pathext = env_.count("PATHEXT") ? env_["PATHEXT"] : ".COM;.EXE;.BAT;.CMD";
        std::istringstream exts(pathext);
        for (std::string ext; std::getline(exts, ext, ';');)
            if (!ext.empty()) {
                extensions.push_back(ext);
                extensions.push_back(lower(ext));
            }
        std::vector<fs::path> dirs;
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
            dirs.push_back("");
        } else {
            std::istringstream list(env_.count("PATH") ? env_["PATH"] : "");
            for (std::string dir; std::getline(list, dir, path_list_separator());)
                if (!dir.empty())
                    dirs.push_back(karv::path_from_utf8(dir));
        }
        for (const auto& dir : dirs)
            for (const auto& ext : extensions) {
                fs::path candidate = dir / karv::path_from_utf8(name + ext);
                std::error_code ec;
                if (fs::is_regular_file(candidate, ec))
                    return candidate;
            }
        if (posix_host)
            for (const auto& dir : dirs) {
                fs::path candidate = dir / karv::path_from_utf8(name);
                std::error_code ec;
                if (fs::is_regular_file(candidate, ec))
                    return candidate;
            }
        return std::nullopt;
    }

    // The files behind standard input, output and error once the redirections are applied.
    struct Streams {
        std::vector<OpenFile> files;
        int handle_file[3] = {0, 1, 2};
        std::vector<std::uintmax_t> start; // per file: where this command's output begins
        fs::path captured_out, captured_err;
    };

    Streams open_streams(const Simple& simple, const fs::path& input, const fs::path& pipe_output) {
        Streams s;
        s.captured_out = pipe_output.empty() ? scratch_file() : pipe_output;
        s.captured_err = scratch_file();
        s.files = {{input, OpenFile::Mode::Read},
                   {s.captured_out, OpenFile::Mode::Truncate},
                   {s.captured_err, OpenFile::Mode::Truncate}};
        for (const auto& r : simple.redirects) {
            if (r.handle > 2)
                continue;
            if (r.kind == Redirect::Kind::Duplicate) {
                if (r.duplicate_of <= 2)
                    s.handle_file[r.handle] = s.handle_file[r.duplicate_of];
                continue;
            }
            OpenFile::Mode mode = r.kind == Redirect::Kind::Read     ? OpenFile::Mode::Read
                                  : r.kind == Redirect::Kind::Append ? OpenFile::Mode::Append
                                                                     : OpenFile::Mode::Truncate;
            // NUL is the null device in every folder, as on Windows.
            s.files.push_back(
                {lower(r.target) == "nul" ? fs::path() : karv::path_from_utf8(r.target), mode});
            s.handle_file[r.handle] = static_cast<int>(s.files.size() - 1);
        }
        for (const auto& f : s.files)
            s.start.push_back(f.mode == OpenFile::Mode::Append ? size_of(f.path) : 0);
        return s;
    }

    // Hands on what this command wrote: the captured streams to cmd's own, everything written
    // to calls.log as text.
    void finish_streams(const Streams& s, const fs::path& pipe_output) {
        std::set<int> written{s.handle_file[1], s.handle_file[2]};
        for (int index : written) {
            const auto& file = s.files[static_cast<std::size_t>(index)];
            if (file.path.empty() || file.mode == OpenFile::Mode::Read)
                continue;
            auto bytes = read_bytes(file.path, s.start[static_cast<std::size_t>(index)]);
            if (file.path == s.captured_out && pipe_output.empty())
                write_out(bytes);
            else if (file.path == s.captured_err)
                write_err(bytes);
            if (!bytes.empty())
                log_text(karv::decode(bytes));
        }
    }

    void write_to(const Streams& s, int handle, std::string_view text) {
        const auto& file = s.files[static_cast<std::size_t>(s.handle_file[handle])];
        if (file.path.empty() || file.mode == OpenFile::Mode::Read)
            return;
        std::ofstream out(file.path, std::ios::binary | std::ios::app);
        out << text;
    }

    void execute_simple(const Simple& simple, const fs::path& input, const fs::path& pipe_output) {
        auto words = split_program(simple.text);
        auto name = lower(words.program);
        Streams streams = open_streams(simple, input, pipe_output);
        for (const auto& f : streams.files)
            if (f.mode == OpenFile::Mode::Truncate && !f.path.empty())
                std::ofstream(f.path, std::ios::binary | std::ios::trunc);

        if (name.empty() || name == "rem") {
        } else if (name == "echo" || name == "echo.") {
            auto rest = std::string_view(words.rest);
            if (!rest.empty() && blank(rest.front()))
                rest.remove_prefix(1);
            auto state = lower(std::string(trim(rest)));
            if (name == "echo." || (state != "off" && state != "on" && !state.empty()))
                write_to(streams, 1, std::string(rest) + "\r\n");
        } else if (name == "set") {
            builtin_set(trim(words.rest));
        } else if (name == "exit") {
            builtin_exit(trim(words.rest));
        } else if (name == "cd" || name == "chdir") {
        } else if (name == "chcp") {
            builtin_chcp(words.rest, streams);
        } else if (name == "start") {
            builtin_start(words.rest, streams);
        } else {
            run_external(words, streams);
        }
        finish_streams(streams, pipe_output);
    }

    void builtin_chcp(std::string_view text, const Streams& streams) {
        auto value = std::string(trim(text));
        if (!value.empty() && std::all_of(value.begin(), value.end(),
                                          [](unsigned char c) { return std::isdigit(c) != 0; })) {
            auto fault = switch_value("chcp");
            if (fault == "refuse") {
                write_to(streams, 1, "Invalid code page\r\n");
                errorlevel_ = 1;
                return;
            }
            errorlevel_ = 0;
            if (fault == "stay") {
                write_to(streams, 1, "Active code page: " + value + "\r\n");
                return;
            }
            code_page_ = static_cast<unsigned>(std::stoul(value));
        }
        write_to(streams, 1, "Active code page: " + std::to_string(code_page_) + "\r\n");
    }

    void builtin_set(std::string_view text) {
        std::string assignment(text);
        if (!assignment.empty() && assignment.front() == '"') {
            assignment.erase(0, 1);
            auto close = assignment.rfind('"');
            if (close != std::string::npos)
                assignment.erase(close);
        }
        auto eq = assignment.find('=');
        if (eq == std::string::npos || eq == 0) {
            errorlevel_ = 1;
            return;
        }
        std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
        if (value.empty())
            env_.erase(name);
        else
            env_[name] = value;
    }

    void builtin_exit(std::string_view text) {
        if (lower(std::string(text.substr(0, 2))) == "/b")
            text = trim(text.substr(2));
        auto code = parse_number(text);
        exiting_ = true;
        exit_code_ = code ? static_cast<int>(*code) : errorlevel_;
        errorlevel_ = exit_code_;
    }

    // `start ["title"] [/switches] program [arguments]`: the stand-in waits for the program, so
    // that its calls are logged when cmd ends. A target that is no program (an address, a
    // document) is only logged, as the shell would open it.
    void builtin_start(std::string_view text, const Streams& streams) {
        text = trim(text);
        if (!text.empty() && text.front() == '"') {
            auto close = text.find('"', 1);
            text =
                trim(close == std::string_view::npos ? std::string_view() : text.substr(close + 1));
        }
        // A switch is one word after "/"; a program's full path on a posix host starts with "/"
        // too, but holds another.
        auto is_switch = [](std::string_view rest) {
            auto word = rest.substr(0, rest.find_first_of(" \t"));
            return !word.empty() && word.front() == '/' && word.find('/', 1) == std::string::npos;
        };
        while (is_switch(text)) {
            auto end = text.find_first_of(" \t");
            text = trim(end == std::string_view::npos ? std::string_view() : text.substr(end));
        }
        auto words = split_program(text);
        if (auto program = resolve(words.program); program && !words.program.empty()) {
            run_external(words, streams);
            errorlevel_ = 0;
            return;
        }
        log_text("start " + std::string(text));
        errorlevel_ = 0;
    }

    void run_external(const CommandWords& words, const Streams& streams) {
        auto program = resolve(words.program);
        if (!program) {
            write_to(streams, 2,
                     "'" + words.program +
                         "' is not recognized as an internal or external command,\r\n"
                         "operable program or batch file.\r\n");
            errorlevel_ = 9009;
            return;
        }
        // chcp.com switches the code page of the console that this cmd shares, and so the one
        // this cmd reads its batch in: the stand-in keeps that in itself. A planted copy runs as
        // a program, so that it leaves its trace.
        std::error_code ec;
        if (lower(karv::path_text(program->filename())) == "chcp.com" &&
            !fs::exists(program->parent_path() / "planted-runs.log", ec)) {
            builtin_chcp(words.rest, streams);
            return;
        }
        auto ext = lower(karv::path_text(program->extension()));
        if (ext == ".cmd" || ext == ".bat") {
            std::vector<std::string> args{karv::path_text(*program)};
            for (auto& a : split_batch_args(words.rest))
                args.push_back(a);
            // %* is the rest of the line as written, not the arguments joined again.
            std::string_view tail = words.rest;
            while (!tail.empty() && (blank(tail.front()) || tail.front() == ',' ||
                                     tail.front() == ';' || tail.front() == '='))
                tail.remove_prefix(1);
            run_batch(*program, std::move(args), std::string(tail));
            return;
        }
        Launch launch;
        launch.program = *program;
        launch.args = crt_split(words.rest);
        launch.command_line = words.rest;
        launch.env = env_;
        launch.files = streams.files;
        std::copy(std::begin(streams.handle_file), std::end(streams.handle_file),
                  launch.handle_file);
        std::string error;
        auto code = run_program(launch, error);
        if (!code) {
            write_to(streams, 2, error + "\r\n");
            errorlevel_ = 9009;
            return;
        }
        errorlevel_ = *code;
    }

    static std::vector<std::string> split_batch_args(std::string_view text) {
        std::vector<std::string> args;
        std::string current;
        bool quoted = false;
        for (char c : text) {
            if (c == '"')
                quoted = !quoted;
            if (!quoted && (blank(c) || c == ',' || c == ';' || c == '=')) {
                if (!current.empty())
                    args.push_back(std::move(current));
                current.clear();
                continue;
            }
            current += c;
        }
        if (!current.empty())
            args.push_back(std::move(current));
        return args;
    }
};

int run(const ToolArgs& args) {
    // The command line as Windows would have handed it over (see the top of this file). A test
    // that must hand over a line no argument list can stand for (one escaped for cmd's command
    // line, which another round of quoting would change) puts it in KARV_HOST_COMMAND_LINE.
    auto given = karv::platform::get_env("KARV_HOST_COMMAND_LINE");
    std::string line = given ? *given : karv::quote_command_line(args);
    std::string_view rest = line;
    bool strip_always = false;
    for (;;) {
        rest = trim(rest);
        if (rest.size() < 2 || rest.front() != '/')
            return unexpected("cmd.exe", args);
        char option = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[1])));
        if (option == 'c') {
            rest.remove_prefix(2);
            break;
        }
        if (option == 'k')
            return unexpected("cmd.exe", args); // an interactive shell: never wanted here
        if (option == 's')
            strip_always = true;
        auto end = rest.find_first_of(" \t/", 1);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    Interpreter interpreter;
    return interpreter.run_command_line(strip_outer_quotes(trim(rest), strip_always));
}

FAKE_TOOL("cmd.exe", run);

// chcp.com started by itself, outside a console's cmd: it only tells the code page.
int chcp(const ToolArgs&) {
    write_out("Active code page: " + std::to_string(karv::platform::oem_code_page()) + "\r\n");
    return 0;
}

FAKE_TOOL("chcp.com", chcp);

// A program that only shows what it was given: one argument per line, each between "[" and
// "]". An argument "--exit=N" makes it exit with N. Used to check cmd's reading of lines.
int echo_args(const ToolArgs& args) {
    int code = 0;
    std::string text;
    for (const auto& a : args) {
        if (a.rfind("--exit=", 0) == 0)
            code = std::stoi(a.substr(7));
        text += "[" + a + "]\r\n";
    }
    write_out(text);
    return code;
}

FAKE_TOOL("echoargs.exe", echo_args);

} // namespace
} // namespace fake::cmd
