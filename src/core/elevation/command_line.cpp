#include "core/elevation/command_line.hpp"

#include "core/text/unicode.hpp"

#include <fmt/format.h>

namespace karv {
namespace {

// Appends one element with the C runtime's quoting.
void append_quoted(std::string& out, std::string_view element) {
    bool quoted = element.empty() || element.find_first_of(" \t") != std::string_view::npos;
    if (quoted)
        out += '"';
    std::size_t backslashes = 0;
    for (char c : element) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // n backslashes before a quote: 2n, then the escaped quote.
            out.append(2 * backslashes + 1, '\\');
            out += '"';
        } else {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    // Trailing backslashes are doubled only where a closing quote follows them.
    out.append(quoted ? 2 * backslashes : backslashes, '\\');
    if (quoted)
        out += '"';
}

bool is_cmd_special(char c) {
    switch (c) {
    case '"':
    case '^':
    case '&':
    case '|':
    case '<':
    case '>':
    case '(':
    case ')':
    case '!':
        return true;
    default:
        return false;
    }
}

void append_percent(std::string& out, CmdContext context) {
    // In a batch file "%%" is one literal "%". On a command line cmd leaves an undefined
    // variable as typed, and "%^" starts a name no variable has; the caret then goes away.
    out += context == CmdContext::BatchFile ? "%%" : "%^";
}

bool cmd_can_carry(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool needs_program_quotes(std::string_view program) {
    if (program.empty())
        return true;
    for (char c : program)
        if (c == ' ' || c == '\t' || is_cmd_special(c) || c == ',' || c == ';' || c == '=')
            return true;
    return false;
}

} // namespace

std::string quote_command_line(const std::vector<std::string>& elements) {
    std::string out;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += ' ';
        append_quoted(out, elements[i]);
    }
    return out;
}

std::u16string to_wide(std::string_view utf8) {
    // WTF-8, so a path holding a lone surrogate reaches Windows as it came.
    std::u16string out = unicode::utf16_from_utf8(utf8, true);
    out += u'\0';
    return out;
}

std::string cmd_script_parameters(std::string_view script_path) {
    std::string parameters = "/d /v:off /s /c \"\"";
    for (char c : script_path) {
        if (c == '%')
            parameters += "\"%\"";
        else
            parameters += c;
    }
    parameters += "\"\"";
    return parameters;
}

std::string cmd_batch_percent(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += '%';
        out += c;
    }
    return out;
}

Result<std::string> cmd_command_line(const std::vector<std::string>& args, CmdContext context) {
    if (args.empty())
        return Error::process("nothing to run");
    for (const auto& arg : args)
        if (!cmd_can_carry(arg))
            return Error::process(fmt::format(
                "{}: an argument holds a line break or NUL, which cmd.exe cannot pass on",
                args.front()));

    std::string out;
    // The program's name is cmd's own first token: plain quotes keep it whole, and a file name
    // holds no double quote.
    const std::string& program = args.front();
    bool quote_program = needs_program_quotes(program) && program.find('"') == std::string::npos;
    if (quote_program)
        out += '"';
    for (char c : program) {
        if (c == '%' && quote_program && context == CmdContext::CommandLine)
            out += "\"%^\""; // a caret inside quotes would stay: leave the quotes around it
        else if (c == '%')
            append_percent(out, context);
        else if (!quote_program && is_cmd_special(c))
            out += {'^', c};
        else
            out += c;
    }
    if (quote_program)
        out += '"';

    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string quoted;
        append_quoted(quoted, args[i]);
        out += ' ';
        bool escaped_by_percent = false;
        for (char c : quoted) {
            if (c == '%') {
                append_percent(out, context);
                escaped_by_percent = context == CmdContext::CommandLine;
            } else {
                // After "%^" the caret already escapes this character; a second one would
                // be escaped itself and leave the character bare (a quote would open cmd's
                // quoted state).
                if (is_cmd_special(c) && !escaped_by_percent)
                    out += '^';
                out += c;
                escaped_by_percent = false;
            }
        }
    }
    return out;
}

} // namespace karv
