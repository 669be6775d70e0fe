/*
 * Reads command text in separate stages, none of which calls the next or keeps state between
 * calls, so the caller sets the order. Expansion has to come before `parse_line`, because quotes
 * and operators inside a variable's value then count as syntax. `parse_line` yields chain items
 * joined by "&", "&&" or "||", each holding a pipeline of commands with their redirections.
 * `split_program` then cuts a command's text into program and rest, and `crt_split` cuts such a
 * rest into arguments. The quote rules differ per stage: backslashes matter only in `crt_split`,
 * carets only in `parse_line`.
 */
#include "fakehost/cmd_syntax.hpp"

#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fake::cmd {
namespace {

// Space and tab are the only separators known here; ",", ";" and "=" stay part of a word.
bool blank(char c) {
    return c == ' ' || c == '\t';
}

using karv::text::lower;

// "%name:~start%" and "%name:~start,length%": part of the value, counted in UTF-16 units as
// cmd counts (only the forms with numbers of zero or more; others give none).
std::optional<std::string> substring(const std::string& value, const std::string& spec) {
    // `spec` is what follows the colon in the variable reference. With the value "abcdef" and the
    // spec "~2,3" the comma is at index 2, so the start is "2", the length is "3" and the result
    // is "cde".
    if (spec.empty() || spec.front() != '~')
        return std::nullopt;
    auto comma = spec.find(',');
    auto number = [](const std::string& text) -> std::optional<std::size_t> {
        if (text.empty() || !std::all_of(text.begin(), text.end(),
                                         [](unsigned char c) { return std::isdigit(c) != 0; }))
            return std::nullopt;
        return static_cast<std::size_t>(std::stoul(text));
    };
    auto start = number(spec.substr(1, comma == std::string::npos ? std::string::npos : comma - 1));
    // Without a comma the length is `npos`, which `substr` cuts down to the end of the value. With
    // a comma but nothing after it, `number` gives none and so does the whole form.
    auto length = comma == std::string::npos ? std::optional<std::size_t>(std::u16string::npos)
                                             : number(spec.substr(comma + 1));
    if (!start || !length)
        return std::nullopt;
    auto units = karv::unicode::utf16_from_utf8(value, true);
    // A start at or past the end is a defined but empty result, not none: on a command line the
    // reference then disappears instead of staying as typed.
    if (*start >= units.size())
        return std::string();
    return karv::unicode::utf8_from_utf16(units.substr(*start, *length), true);
}

} // namespace

// Both sides are lowered before comparing, so "Path" and "PATH" are one key in an `Env`; the
// spelling inserted first remains the stored key.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return lower(a) < lower(b);
}

// Scans once from left to right and appends to `out`. Inserted values are not scanned again, so a
// "%" inside a value stays plain text.
std::string
expand_percent(std::string_view line, Mode mode, const Env& env,
               const std::vector<std::string>& batch_args, std::string_view all_args,
               const std::function<std::optional<std::string>(const std::string&)>& dynamic) {
    // The environment wins over `dynamic`: a variable that was really set under a dynamic name
    // hides the computed value.
    auto lookup = [&](const std::string& name) -> std::optional<std::string> {
        if (auto it = env.find(name); it != env.end())
            return it->second;
        return dynamic(name);
    };
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // These forms have no closing "%", so they must be tried before the search for one.
        // Otherwise "%1 %2" would be read as a variable named "1 ".
        if (mode == Mode::BatchFile) {
            if (i + 1 < line.size() && line[i + 1] == '%') {
                out += '%';
                i += 2;
                continue;
            }
            if (i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
                // Just one digit is taken: "%12" is argument 1 followed by "2". An index past the
                // end of `batch_args` adds nothing, but its two characters are still consumed.
                std::size_t n = static_cast<std::size_t>(line[i + 1] - '0');
                if (n < batch_args.size())
                    out += batch_args[n];
                i += 2;
                continue;
            }
            // %~dp0: the batch file's own folder, with its trailing separator.
            if (line.substr(i + 1, 4) == "~dp0" && !batch_args.empty()) {
                auto folder = karv::path_from_utf8(batch_args[0]).parent_path();
                out += karv::path_text(folder) +
                       static_cast<char>(std::filesystem::path::preferred_separator);
                i += 5;
                continue;
            }
            if (i + 1 < line.size() && line[i + 1] == '*') {
                out += all_args;
                i += 2;
                continue;
            }
        }
        auto close = line.find('%', i + 1);
        if (close == std::string_view::npos) {
            // A lone "%": a batch file drops it, a command line keeps it.
            if (mode == Mode::CommandLine)
                out += '%';
            ++i;
            continue;
        }
        std::string name(line.substr(i + 1, close - i - 1));
        std::string spec;
        // A colon in first place does not start a spec and stays in the name. "%name:%" leaves the
        // spec empty and so gives the whole value.
        if (auto colon = name.find(':'); colon != std::string::npos && colon > 0) {
            spec = name.substr(colon + 1);
            name.erase(colon);
        }
        auto value = name.empty() ? std::nullopt : lookup(name);
        if (value && !spec.empty())
            value = substring(*value, spec);
        if (value) {
            out += *value;
            i = close + 1;
        } else if (mode == Mode::BatchFile) {
            // Also reached when the variable exists but `substring` does not accept the spec.
            i = close + 1; // an undefined variable vanishes
        } else {
            // Moving past just this "%" lets the next one open a new reference. With "foo"
            // undefined, "%foo%PATH%" gives "%foo" followed by the value of PATH.
            out += '%'; // stays as typed; the scan goes on after this "%"
            ++i;
        }
    }
    return out;
}

// `simple` collects the current command, and `chain.back()` is the item its pipeline belongs to. A
// line of blanks succeeds with an empty chain, so callers must tell that apart from none. A quote
// left open makes the rest of the line plain text, operators included.
std::optional<std::vector<ChainItem>> parse_line(std::string_view line, std::string& error) {
    std::vector<ChainItem> chain(1);
    Simple simple;
    // Must grow and shrink in step with `simple.text`, since the handle check below indexes both
    // with the same position.
    std::vector<bool> literal; // per character of simple.text: came from a caret escape
    bool quoted = false;

    auto finish_simple = [&]() -> bool {
        bool empty = std::all_of(simple.text.begin(), simple.text.end(), blank);
        // A command made of redirections alone still counts, as in ">file".
        if (empty && simple.redirects.empty())
            return false;
        chain.back().pipeline.push_back(std::move(simple));
        simple = {};
        literal.clear();
        return true;
    };
    auto unexpected = [&](std::string_view token) {
        error = std::string(token) + " was unexpected at this time.";
        return std::nullopt;
    };

    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            simple.text += c;
            literal.push_back(false);
            ++i;
            continue;
        }
        if (quoted) {
            simple.text += c;
            literal.push_back(false);
            ++i;
            continue;
        }
        if (c == '^') {
            if (i + 1 < line.size()) {
                simple.text += line[i + 1];
                literal.push_back(true);
            }
            // A caret at the very end is dropped; the index then passes the end, which the loop
            // condition allows.
            i += 2;
            continue;
        }
        if (c == '&' || c == '|') {
            bool doubled = i + 1 < line.size() && line[i + 1] == c;
            std::string token = doubled ? std::string(2, c) : std::string(1, c);
            bool had_command = finish_simple();
            // A single "|" stays in the same chain item, so the next command becomes another stage
            // of this pipeline.
            if (c == '|' && !doubled) {
                if (!had_command)
                    return unexpected(token);
                ++i;
                continue;
            }
            if (!had_command && (doubled || chain.back().pipeline.empty()))
                return unexpected(token);
            ChainItem next;
            next.join = !doubled ? Join::Always : c == '&' ? Join::IfSucceeded : Join::IfFailed;
            chain.push_back(std::move(next));
            i += doubled ? 2 : 1;
            continue;
        }
        if (c == '<' || c == '>') {
            Redirect r;
            r.handle = c == '<' ? 0 : 1;
            std::size_t n = simple.text.size();
            // A digit names the handle only if it was typed without a caret and stands alone as a
            // word. "echo 2>f" redirects handle 2 and leaves "echo "; "echo a2>f" and "echo ^2>f"
            // keep the digit as text and redirect handle 1.
            if (n > 0 && std::isdigit(static_cast<unsigned char>(simple.text[n - 1])) &&
                !literal[n - 1] && (n == 1 || blank(simple.text[n - 2]))) {
                r.handle = simple.text[n - 1] - '0';
                simple.text.pop_back();
                literal.pop_back();
            }
            ++i;
            if (c == '<') {
                r.kind = Redirect::Kind::Read;
            } else if (i < line.size() && line[i] == '>') {
                r.kind = Redirect::Kind::Append;
                ++i;
            } else {
                r.kind = Redirect::Kind::Write;
            }
            // Has to be checked before the target is read, because "&" would end the target at
            // once and leave it empty. For "2>&1" the handle is already 2 here and `duplicate_of`
            // becomes 1.
            if (c == '>' && i + 1 < line.size() && line[i] == '&' &&
                std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
                r.kind = Redirect::Kind::Duplicate;
                r.duplicate_of = line[i + 1] - '0';
                i += 2;
                simple.redirects.push_back(r);
                continue;
            }
            while (i < line.size() && blank(line[i]))
                ++i;
            bool target_quoted = false;
            while (i < line.size()) {
                char t = line[i];
                if (t == '"') {
                    target_quoted = !target_quoted;
                    ++i;
                    continue;
                }
                // Reading stops without consuming this character, so the outer loop handles it.
                // Text after the target still belongs to the command: "echo >f hi" keeps both
                // words.
                if (!target_quoted && (blank(t) || t == '&' || t == '|' || t == '<' || t == '>'))
                    break;
                if (!target_quoted && t == '^' && i + 1 < line.size()) {
                    r.target += line[i + 1];
                    i += 2;
                    continue;
                }
                r.target += t;
                ++i;
            }
            if (r.target.empty()) {
                error = "The syntax of the command is incorrect.";
                return std::nullopt;
            }
            simple.redirects.push_back(r);
            continue;
        }
        simple.text += c;
        literal.push_back(false);
        ++i;
    }
    bool had_command = finish_simple();
    // A trailing "&" is allowed, while a trailing "&&" or "||" needs a command after it.
    if (!had_command && chain.size() > 1 && chain.back().pipeline.empty() &&
        chain.back().join != Join::Always) {
        error = "The syntax of the command is incorrect.";
        return std::nullopt;
    }
    // Removes the empty item left by a trailing "&" or by a blank line, so each returned item has
    // at least one command.
    std::erase_if(chain, [](const ChainItem& item) { return item.pipeline.empty(); });
    return chain;
}

// Quotes may open anywhere in the token and merely protect blanks. `rest` keeps the blank that
// ended the token: "prog /x" gives "prog" and " /x".
CommandWords split_program(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (blank(text[i]) || text[i] == '@'))
        ++i;
    CommandWords words;
    bool quoted = false;
    while (i < text.size() && (quoted || !blank(text[i]))) {
        if (text[i] == '"')
            quoted = !quoted;
        else
            words.program += text[i];
        ++i;
    }
    words.rest = std::string(text.substr(i));
    return words;
}

std::vector<std::string> crt_split(std::string_view text) {
    std::vector<std::string> args;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && blank(text[i]))
            ++i;
        if (i >= text.size())
            break;
        std::string arg;
        bool quoted = false;
        while (i < text.size()) {
            char c = text[i];
            if (blank(c) && !quoted)
                break;
            if (c == '\\') {
                std::size_t run = 0;
                // Backslashes are special only right before a double quote, so the whole run is
                // counted first. Three and a quote give one backslash and a literal quote; two and
                // a quote give one backslash and leave the quote to toggle `quoted`. In "C:\dir\f"
                // they all stay.
                while (i < text.size() && text[i] == '\\') {
                    ++run;
                    ++i;
                }
                if (i < text.size() && text[i] == '"') {
                    arg.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(run, '\\');
                }
                continue;
            }
            if (c == '"') {
                // The quoted state stays on after the pair, so "a""b c" within its outer quotes is
                // one argument.
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    arg += '"'; // "" inside quotes is one literal quote
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        // Pushed even when empty, so a bare pair of quotes counts as an argument.
        args.push_back(std::move(arg));
    }
    return args;
}

std::string strip_outer_quotes(std::string_view text, bool always) {
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    if (start >= text.size() || text[start] != '"')
        return std::string(text);
    auto last = text.rfind('"');
    // With `always` set the exception for an existing file is not considered. Exactly two quotes
    // also ensure that `last` lies after `start`, which the length of `inside` relies on.
    if (!always && std::count(text.begin(), text.end(), '"') == 2) {
        std::string_view inside = text.substr(start + 1, last - start - 1);
        bool special = inside.find_first_of("&<>()@^|") != std::string_view::npos;
        bool has_blank = inside.find_first_of(" \t") != std::string_view::npos;
        // With an error code the file check does not throw; a path that can't be examined counts
        // as no file, and the quotes go.
        std::error_code ec;
        if (!special && has_blank &&
            std::filesystem::is_regular_file(karv::path_from_utf8(inside), ec))
            return std::string(text);
    }
    std::string out(text);
    // The later quote goes first, since erasing at `start` would shift `last` by one. Quotes in
    // between stay: "a b" "c" becomes a b" "c.
    out.erase(last, 1);
    out.erase(start, 1);
    return out;
}

} // namespace fake::cmd
