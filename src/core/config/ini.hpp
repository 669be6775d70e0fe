#pragma once
// An INI document that keeps the order of its sections and keys, and the user's comment lines
// in their place among them, with the reader and writer for .wslconfig and /etc/wsl.conf.

#include "core/error.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karv {

// A comment line as the file had it, its ";" or "#" included; it stands before the pair at
// index `before` of its section, or after the last pair when `before` is the pair count.
struct IniComment {
    std::size_t before = 0;
    std::string text;
    bool operator==(const IniComment&) const = default;
};

struct IniSection {
    // None for the unnamed section that holds the keys before the first header.
    std::optional<std::string> name;
    std::vector<std::pair<std::string, std::string>> pairs;
    // The comment lines right above the header line, with no blank line between: they speak of
    // the section that follows.
    std::vector<std::string> header_comments;
    // The comment lines below the header, in file order.
    std::vector<IniComment> comments;
    bool operator==(const IniSection&) const = default;
};

struct IniDocument {
    // The first section is always the unnamed one.
    std::vector<IniSection> sections{IniSection{}};
    bool operator==(const IniDocument&) const = default;
};

// An error "line N: <what>" when the text breaks the reading rules; never a partial document.
// Comment lines are kept; blank lines are not (the writer places its own).
Result<IniDocument> parse_ini(std::string_view text);

// Every line ends with `line_end`: CR LF for Windows-side files, LF inside Linux. Comment lines
// are written as they were read; the blank line before a section with pairs comes before the
// comment lines above its header.
std::string ini_text(const IniDocument& doc, std::string_view line_end = "\r\n");

// Keys are looked up and changed the way WSL reads .wslconfig: section and key names compared
// without regard to ASCII letter case, every section of one name read as one, and the first
// value of a key the one that counts. A [WSL2] the user wrote is WSL's [wsl2].

// The first value of the key in the sections of that name, or `fallback` when there is none.
std::string ini_get(const IniDocument& doc, std::string_view section, std::string_view key,
                    std::string_view fallback);

// Every value of the key in the sections of that name is removed, so no older value can be the
// one WSL reads; with a value, the key then moves to the end of the first section of that name
// (created at the end of the document when missing). Comment lines stay where they are among
// the pairs that remain.
void set_or_remove_key(IniDocument& doc, std::string_view section, std::string_view key,
                       const std::optional<std::string>& value);

// Removes the pair at `index`; the comment lines below it move up with the pairs around them.
void remove_pair(IniSection& section, std::size_t index);

} // namespace karv
