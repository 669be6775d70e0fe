#pragma once
// Key bindings written as modifier names joined to the key by a hyphen: "ctrl-q", "f5",
// "ctrl-+", "ctrl--". A binding on a punctuation character matches the key that types it
// whatever shift state that takes ("ctrl-+" is ctrl with shift and "=" on many layouts).

#include "gui/toolkit/window.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace karv::gui {

struct Keystroke {
    Modifiers modifiers;
    std::string key;

    // None when the text names no key ("", "ctrl-", "shift-ctrl-x-y").
    static std::optional<Keystroke> parse(std::string_view text);
    bool matches(const KeyDown& event) const;
};

} // namespace karv::gui
