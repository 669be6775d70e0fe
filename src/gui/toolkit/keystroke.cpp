/*
 * Turns shortcut text into modifiers plus a key and compares the result with key events. Parsing
 * lowers the text, and matching lowers the event's key, so letter case does not matter. A key set
 * without parse() must therefore be lower-case already.
 */
#include "gui/toolkit/keystroke.hpp"

#include <cctype>

namespace karv::gui {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_symbol(std::string_view key) {
    return key.size() == 1 && std::ispunct(static_cast<unsigned char>(key[0]));
}

} // namespace

std::optional<Keystroke> Keystroke::parse(std::string_view text) {
    std::string rest = lower(text);
    Keystroke stroke;
    struct Prefix {
        std::string_view name;
        bool Modifiers::*flag;
    };
    static constexpr Prefix prefixes[] = {
        {"ctrl-", &Modifiers::ctrl},         {"alt-", &Modifiers::alt},
        {"shift-", &Modifiers::shift},       {"win-", &Modifiers::platform},
        {"super-", &Modifiers::platform},    {"cmd-", &Modifiers::platform},
        {"platform-", &Modifiers::platform},
    };
    // Repeats until no prefix fits, so modifiers may come in any order: "Shift-Ctrl-P" gives
    // shift, ctrl and "p". The strict size test always leaves a key, so "ctrl--" means ctrl with
    // "-".
    for (bool found = true; found;) {
        found = false;
        for (const auto& prefix : prefixes) {
            if (rest.size() > prefix.name.size() && rest.starts_with(prefix.name)) {
                stroke.modifiers.*prefix.flag = true;
                rest.erase(0, prefix.name.size());
                found = true;
            }
        }
    }
    if (rest.empty() || (rest.size() > 1 && rest.find('-') != std::string::npos))
        return std::nullopt;
    stroke.key = rest;
    return stroke;
}

bool Keystroke::matches(const KeyDown& event) const {
    Modifiers held = event.modifiers;
    Modifiers wanted = modifiers;
    bool symbol = is_symbol(key);
    // Typing a symbol may itself need shift, depending on the keyboard layout, so shift is ignored
    // on both sides.
    if (symbol)
        held.shift = wanted.shift = false;
    if (held != wanted)
        return false;
    if (lower(event.key) == key)
        return true;
    return symbol && event.text == key;
}

} // namespace karv::gui
