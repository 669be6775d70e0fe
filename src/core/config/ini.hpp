#pragma once
// An INI document that keeps the order of its sections and keys, with the reader and writer
// for .wslconfig and /etc/wsl.conf.

#include "core/error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karv {

struct IniSection {
    // None for the unnamed section that holds the keys before the first header.
    std::optional<std::string> name;
    std::vector<std::pair<std::string, std::string>> pairs;
    bool operator==(const IniSection&) const = default;
};

struct IniDocument {
    // The first section is always the unnamed one.
    std::vector<IniSection> sections{IniSection{}};
    bool operator==(const IniDocument&) const = default;
};

// An error "line N: <what>" when the text breaks the reading rules; never a partial document.
Result<IniDocument> parse_ini(std::string_view text);

// Every line ends with `line_end`: CR LF for Windows-side files, LF inside Linux.
std::string ini_text(const IniDocument& doc, std::string_view line_end = "\r\n");

std::string ini_get(const IniDocument& doc, std::string_view section, std::string_view key,
                    std::string_view fallback);

// With a value, the key moves to the end of the first section of that name (created at the
// end of the document when missing); without one, every value of the key is removed.
void set_or_remove_key(IniDocument& doc, std::string_view section, std::string_view key,
                       const std::optional<std::string>& value);

} // namespace karv
