/*
 * Looks up and edits keys in a parsed document in memory, without touching a file. Both functions
 * choose sections and keys by the same case-blind match, so a value just set is the one the lookup
 * then finds.
 */
#include "core/config/wslconfig_keys.hpp"

#include "core/text/ascii.hpp"

namespace karv {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    return text::lower(a) == text::lower(b);
}

// The unnamed section matches no name, not even an empty one.
bool is_section(const IniSection& s, std::string_view name) {
    return s.name && same_name(*s.name, name);
}

} // namespace

std::string wslconfig_value(const IniDocument& doc, std::string_view section, std::string_view key,
                            std::string_view fallback) {
    for (const auto& s : doc.sections)
        if (is_section(s, section))
            for (const auto& [k, v] : s.pairs)
                if (same_name(k, key))
                    return v;
    return std::string(fallback);
}

void set_wslconfig_key(IniDocument& doc, std::string_view section, std::string_view key,
                       const std::optional<std::string>& value) {
    IniSection* first = nullptr;
    for (auto& s : doc.sections) {
        if (!is_section(s, section))
            continue;
        if (!first)
            first = &s;
        // A removal slides the next pair into index i, so i advances only past a pair that stays.
        for (size_t i = 0; i < s.pairs.size();) {
            if (same_name(s.pairs[i].first, key))
                remove_pair(s, i);
            else
                ++i;
        }
    }
    if (!value)
        return;
    // Appending may move the sections, but here no pointer into them is held yet.
    if (!first) {
        doc.sections.push_back(IniSection{std::string(section), {}});
        first = &doc.sections.back();
    }
    first->pairs.emplace_back(std::string(key), *value);
}

} // namespace karv
