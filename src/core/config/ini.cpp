/*
 * Reads INI text into a document of sections, pairs and comments, looks up and changes keys in it,
 * and writes it back as text. Parsing checks the line ends, splits the text into lines, finds each
 * separator and decodes keys and values; the first fault ends it with a line number. Comments are
 * tied to a header or to a pair's index, so code that removes pairs must go through remove_pair to
 * keep those indices right. Writing escapes keys and values again and puts the comments back at
 * their places.
 */
#include "core/config/ini.hpp"

#include "core/text/ascii.hpp"
#include "core/text/unicode.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace karv {
namespace {

// A line feed is not a blank here: a key that spans lines keeps the ones inside it, and trimming
// stops at them.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// One decoded piece of a key or value; escaped pieces are never trimmed or taken as quotes.
struct Piece {
    // A single byte for plain text, but up to three bytes for a \x escape, which is written as
    // UTF-8.
    std::string text;
    bool escaped = false;
};

// Decodes backslash escapes; none when an escape is malformed.
std::optional<std::vector<Piece>> decode(std::string_view raw) {
    std::vector<Piece> out;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c != '\\') {
            // Plain text is taken byte by byte, so a multi-byte UTF-8 character becomes several
            // pieces; finish joins them again in order.
            out.push_back({std::string(1, c), false});
            continue;
        }
        // A backslash with nothing after it stands for itself.
        if (i + 1 == raw.size()) {
            out.push_back({"\\", false});
            continue;
        }
        char e = raw[++i];
        std::string text;
        switch (e) {
        case '0':
            text = std::string(1, '\0');
            break;
        case 'a':
            text = "\a";
            break;
        case 'b':
            text = "\b";
            break;
        case 't':
            text = "\t";
            break;
        case 'r':
            text = "\r";
            break;
        case 'n':
            text = "\n";
            break;
        // The writer uses these two as well, so a document reads back as it was written.
        case 'v':
            text = "\v";
            break;
        case 'f':
            text = "\f";
            break;
        case 'x': {
            // i is at the 'x' and four digits must follow. In "\x0041" i is 1 and the size 6, so 1
            // + 4 is still inside; "\x004" has size 5 and is refused.
            if (i + 4 >= raw.size())
                return std::nullopt;
            char32_t cp = 0;
            for (int k = 1; k <= 4; ++k) {
                int h = karv::text::hex_digit_value(raw[i + k]);
                if (h < 0)
                    return std::nullopt;
                cp = cp * 16 + static_cast<char32_t>(h);
            }
            // Surrogate halves are not characters and have no valid UTF-8 form, so even a pair of
            // them is malformed.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                return std::nullopt;
            unicode::append_utf8(text, cp);
            // Moves to the last digit; the loop's own step then goes past it.
            i += 4;
            break;
        }
        // Any other escaped character stands for itself, so \= gives a plain "=" and \" a quote
        // that finish will not strip.
        default:
            text = std::string(1, e);
            break;
        }
        out.push_back({std::move(text), true});
    }
    return out;
}

// Decodes first and trims afterwards, so that blanks written as escapes survive. With unquote set,
// a value of blanks around " a " in double quotes loses the outer blanks and the quotes but keeps
// the blanks inside them. Keys are finished without unquote and keep their quotes. None means a
// malformed escape.
std::optional<std::string> finish(std::string_view raw, bool unquote) {
    auto pieces = decode(raw);
    if (!pieces)
        return std::nullopt;
    auto& p = *pieces;
    auto blank = [](const Piece& x) {
        return !x.escaped && x.text.size() == 1 && is_blank(x.text[0]);
    };
    size_t b = 0, e = p.size();
    while (b < e && blank(p[b]))
        ++b;
    while (e > b && blank(p[e - 1]))
        --e;
    // At least two pieces are needed, so that a lone quote is not taken as both the opening and
    // the closing one.
    if (unquote && e - b >= 2) {
        const auto& first = p[b];
        const auto& last = p[e - 1];
        if (!first.escaped && !last.escaped && (first.text == "\"" || first.text == "'") &&
            first.text == last.text) {
            ++b;
            --e;
        }
    }
    std::string out;
    for (size_t i = b; i < e; ++i)
        out += p[i].text;
    return out;
}

// Position of the first '=' or ':' that no backslash escapes.
size_t find_separator(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            // Steps over the escaped character as well: in "a\=b=c" the "=" at index 2 is skipped
            // and the result is 4.
            ++i;
            continue;
        }
        if (line[i] == '=' || line[i] == ':')
            return i;
    }
    return std::string_view::npos;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            // Text after the last line feed is a line only when there is some: "a\n" gives one
            // line, "a\n\n" gives "a" and an empty one.
            if (start < text.size())
                lines.push_back(text.substr(start));
            break;
        }
        size_t end = lf;
        if (end > start && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(start, end - start));
        start = lf + 1;
    }
    return lines;
}

void escape_into(std::string& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case 0x00:
            out += "\\0";
            break;
        case 0x07:
            out += "\\a";
            break;
        case 0x08:
            out += "\\b";
            break;
        case 0x09:
            out += "\\t";
            break;
        case 0x0A:
            out += "\\n";
            break;
        case 0x0B:
            out += "\\v";
            break;
        case 0x0C:
            out += "\\f";
            break;
        case 0x0D:
            out += "\\r";
            break;
        default:
            // The value is below 0x80, so the first two hex digits are always 00: byte 0x1B
            // becomes \x001b, the four-digit form decode expects. Bytes from 0x80 up, the parts of
            // UTF-8 characters, pass through unchanged.
            if (c < 0x20 || c == 0x7F) {
                out += "\\x00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
}

// Names compare as WSL compares them: without regard to ASCII letter case.
bool same_name(std::string_view a, std::string_view b) {
    return text::lower(a) == text::lower(b);
}

bool is_section(const IniSection& s, std::string_view name) {
    return s.name && same_name(*s.name, name);
}

void remove_key(IniSection& section, std::string_view key) {
    // Counts down so that a removal shifts only pairs already looked at. Every duplicate of the
    // key goes, not just the first.
    for (size_t i = section.pairs.size(); i-- > 0;)
        if (same_name(section.pairs[i].first, key))
            remove_pair(section, i);
}

void write_line(std::string& out, std::string_view text, std::string_view line_end) {
    out += text;
    out += line_end;
}

} // namespace

// The index must be that of an existing pair. Comments after the removed pair move down with the
// pairs they precede: removing pair 0 turns a before of 2 into 1. A comment right before the
// removed pair keeps its number and so precedes the pair that follows.
void remove_pair(IniSection& section, std::size_t index) {
    section.pairs.erase(section.pairs.begin() + static_cast<std::ptrdiff_t>(index));
    for (auto& comment : section.comments)
        if (comment.before > index)
            --comment.before;
}

Result<IniDocument> parse_ini(std::string_view text) {
    auto fault = [](size_t index, std::string_view what) {
        return error_message(fmt::format("line {}: {}", index + 1, what));
    };
    // Runs over the whole text first, so that split_lines may treat a carriage return as nothing
    // but half of a line end. Lines are counted from 0 here, and fault adds the 1.
    for (size_t i = 0, line = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return fault(line, "a carriage return without a line feed after it");
        if (text[i] == '\n')
            ++line;
    }

    IniDocument doc;
    auto lines = split_lines(text);
    // While this is set, each line is only searched for a separator, so blank lines, comments and
    // headers become part of the key. "foo" followed by "bar=1" gives the key "foo\nbar" with the
    // value "1".
    std::optional<std::string> pending_key; // a key still looking for its '=' or ':'
    // The line where the key began, which is the one to name if the text ends before a separator
    // is found.
    size_t pending_from = 0;
    // Comment lines not yet placed: the block right above a header goes with that header; any
    // other comment stays in its section, before the next pair or after the last one.
    std::vector<std::string> comments;
    // Needs at least one section in the document, even before any header was read. The current
    // pair count is the index the next pair will get, so the comments land right before it, or at
    // the end when no pair follows.
    auto place_comments = [&] {
        IniSection& section = doc.sections.back();
        for (auto& comment : comments)
            section.comments.push_back(IniComment{section.pairs.size(), std::move(comment)});
        comments.clear();
    };

    // A value runs to the end of its line: a backslash at its end continues nothing.
    auto add_pair = [&](std::string_view raw_key, std::string_view raw_value) {
        auto key = finish(raw_key, false);
        auto value = finish(raw_value, true);
        // Both parts are checked before anything is stored, so a malformed escape adds neither
        // comments nor a pair.
        if (!key || !value)
            return false;
        // Must come before the pair is added; afterwards the count would be one higher and the
        // comments would follow the pair.
        place_comments();
        doc.sections.back().pairs.emplace_back(std::move(*key), std::move(*value));
        return true;
    };
    constexpr std::string_view bad_escape = "a backslash escape that is not valid";

    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (pending_key) {
            size_t sep = find_separator(line);
            if (sep == std::string_view::npos) {
                *pending_key += '\n';
                *pending_key += line;
                continue;
            }
            std::string key = *pending_key + '\n' + std::string(line.substr(0, sep));
            pending_key.reset();
            if (!add_pair(key, line.substr(sep + 1)))
                return fault(i, bad_escape);
            continue;
        }
        std::string_view trimmed = trim_blanks(line);
        if (trimmed.empty()) {
            // Comments a blank line away from the next header are not about that section.
            place_comments();
            continue;
        }
        // Looks at the untrimmed line, since a comment must start in the first column; an indented
        // one is refused below. The line is not empty, as its trimmed form has text.
        if (line.front() == ';' || line.front() == '#') {
            comments.emplace_back(line);
            continue;
        }
        char first = trimmed.front();
        if (first == ';' || first == '#')
            return fault(i, "a comment that does not start in the first column");
        if (first == '=' || first == ':')
            return fault(i, fmt::format("no key before \"{}\"", first));
        if (first == '[') {
            // The first "]" closes the name, and only blanks may follow: "[a] b" is refused, as is
            // a comment after the header. Escapes in the name are not decoded, and ini_text writes
            // the name without escaping.
            size_t close = trimmed.find(']');
            if (close == std::string_view::npos || !trim_blanks(trimmed.substr(close + 1)).empty())
                return fault(i, "a section header that does not end with \"]\"");
            doc.sections.push_back(IniSection{
                std::string(trim_blanks(trimmed.substr(1, close - 1))), {}, std::move(comments)});
            // The vector was moved from; clearing it gives it a known empty state for the next
            // comments.
            comments.clear();
            continue;
        }
        size_t sep = find_separator(line);
        if (sep == std::string_view::npos) {
            pending_key = std::string(line);
            pending_from = i;
            continue;
        }
        if (!add_pair(line.substr(0, sep), line.substr(sep + 1)))
            return fault(i, bad_escape);
    }
    if (pending_key)
        return fault(pending_from, "a key without \"=\" or \":\" after it");
    place_comments();
    return doc;
}

std::string ini_text(const IniDocument& doc, std::string_view line_end) {
    std::string out;
    bool pairs_written = false;
    for (const auto& section : doc.sections) {
        // A blank line separates sections with pairs, but comes only once an earlier section has
        // written some. It goes above the header comments, because parse_ini would not tie them to
        // the header across a blank line.
        if (!section.pairs.empty() && pairs_written)
            out += line_end;
        for (const auto& comment : section.header_comments)
            write_line(out, comment, line_end);
        if (section.name) {
            out += '[';
            out += *section.name;
            out += ']';
            out += line_end;
        }
        // One forward pass suffices because the comments are in order of before: parse_ini appends
        // them that way and remove_pair keeps the order.
        auto comment = section.comments.begin();
        for (size_t i = 0; i < section.pairs.size(); ++i) {
            for (; comment != section.comments.end() && comment->before <= i; ++comment)
                write_line(out, comment->text, line_end);
            escape_into(out, section.pairs[i].first);
            out += '=';
            escape_into(out, section.pairs[i].second);
            out += line_end;
        }
        // What is left has a before beyond the last pair, including all the comments of a section
        // without pairs.
        for (; comment != section.comments.end(); ++comment)
            write_line(out, comment->text, line_end);
        if (!section.pairs.empty())
            pairs_written = true;
    }
    return out;
}

// Sections and keys may repeat; the first match in document order wins, even if a later section of
// the same name has the key too. The fallback serves only a missing key: an empty value is
// returned as it is.
std::string ini_get(const IniDocument& doc, std::string_view section, std::string_view key,
                    std::string_view fallback) {
    for (const auto& s : doc.sections)
        if (is_section(s, section))
            for (const auto& [k, v] : s.pairs)
                if (same_name(k, key))
                    return v;
    return std::string(fallback);
}

// Clears the key from every section of that name, then adds it once at the end of the first, so no
// older duplicate can hide the new value from ini_get. A changed key therefore moves to the end of
// its section, after any comments that closed it. Without a value only the removal is done.
void set_or_remove_key(IniDocument& doc, std::string_view section, std::string_view key,
                       const std::optional<std::string>& value) {
    IniSection* first = nullptr;
    for (auto& s : doc.sections) {
        if (!is_section(s, section))
            continue;
        if (!first)
            first = &s;
        remove_key(s, key);
    }
    if (!value)
        return;
    if (!first) {
        // Adding a section may move the others in memory, so the pointer is taken only after it.
        doc.sections.push_back(IniSection{std::string(section), {}});
        first = &doc.sections.back();
    }
    first->pairs.emplace_back(std::string(key), *value);
}

} // namespace karv
