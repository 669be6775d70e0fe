/*
 * Checks how key bindings written as text, such as "ctrl-q", are parsed into a Keystroke and
 * compared with key events. An event carries the key's name, the text it typed and the modifiers
 * held, and both name and text can decide a match.
 */
#include "gui/toolkit/keystroke.hpp"

#include <gtest/gtest.h>

namespace karv::gui {
namespace {

TEST(Keystroke, MatchesTheBindingsNotation) {
    const Modifiers none{};
    const Modifiers ctrl{.ctrl = true};
    const Modifiers ctrl_shift{.ctrl = true, .shift = true};
    struct Case {
        std::string binding;
        KeyDown event;
        bool matches;
    };
    // Names are compared without regard to case. For "+" shift is ignored, and either the key or
    // the typed text may supply it, because keyboards produce it differently; "=" with no typed
    // "+" stays a different key.
    for (const auto& c : std::vector<Case>{
             {"ctrl-q", {"q", "", ctrl}, true},
             {"ctrl-q", {"q", "q", none}, false},
             {"ctrl-q", {"q", "", ctrl_shift}, false}, // letters keep shift exact
             {"ctrl-q", {"w", "", ctrl}, false},
             {"Ctrl-Q", {"q", "", ctrl}, true},
             {"f5", {"f5", "", none}, true},
             {"f5", {"f5", "", ctrl}, false},
             {"ctrl-n", {"n", "", ctrl}, true},
             {"ctrl-+", {"+", "", ctrl_shift}, true},  // "+" typed with shift and "="
             {"ctrl-+", {"=", "+", ctrl_shift}, true}, // named by the key, typed "+"
             {"ctrl-+", {"+", "", ctrl}, true},        // the keypad's "+"
             {"ctrl-+", {"=", "", ctrl}, false},
             {"ctrl-=", {"=", "", ctrl}, true},
             {"ctrl--", {"-", "", ctrl}, true},
             {"ctrl--", {"-", "-", none}, false},
             {"ctrl-0", {"0", "", ctrl}, true},
             {"ctrl-0", {"0", "", {.ctrl = true, .alt = true}}, false},
         }) {
        auto stroke = Keystroke::parse(c.binding);
        ASSERT_TRUE(stroke) << c.binding;
        EXPECT_EQ(stroke->matches(c.event), c.matches)
            << c.binding << " against key " << c.event.key << " text " << c.event.text;
    }
}

// A dash both separates and names a key: "ctrl-" ends before any key, while "-" alone is one.
TEST(Keystroke, RejectsWhatNamesNoKey) {
    for (const char* text : {"", "ctrl-", "shift-ctrl-", "ctrl-x-y", "foo-bar"})
        EXPECT_FALSE(Keystroke::parse(text)) << text;
    auto minus = Keystroke::parse("-");
    ASSERT_TRUE(minus);
    EXPECT_EQ(minus->key, "-");
    EXPECT_EQ(minus->modifiers, Modifiers{});
}

} // namespace
} // namespace karv::gui
