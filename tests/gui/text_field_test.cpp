/*
 * Feeds key events to a text field and checks the text, the cursor and what is shown as a result.
 * The editing cases are rows of one table: a fresh field gets a start text, then the keys in
 * order, and only the end state is compared. Named keys move, delete or break the line, while
 * events without a name type their text. Separate tests cover the return value that asks for a
 * redraw, and what a new, a masked and a plain field show.
 */
#include "gui/input/text_field.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karv::gui {
namespace {

// A named key; `text` is what the key press also carries, such as "\b" for backspace or "\r" for
// enter, and must not end up in the field.
KeyDown key(std::string name, std::string text = "", Modifiers modifiers = {}) {
    return KeyDown{std::move(name), std::move(text), modifiers};
}
// Without a name, only the text can act.
KeyDown typed(std::string text, Modifiers modifiers = {}) {
    return KeyDown{"", std::move(text), modifiers};
}

// The rows are filled by position: the two bools are masked, then multiline. `cursor` counts code
// points, so "e" with a combining accent counts as 2.
struct Case {
    const char* title;
    bool masked;
    bool multiline;
    std::string start; // set_text before the keys
    std::vector<KeyDown> keys;
    std::string text;
    std::size_t cursor;
    std::string before_caret; // what is shown before the caret
};

// "é" and "€" take 2 and 3 bytes, "😀" 4: the cursor counts characters, never bytes.
TEST(TextField, KeySequences) {
    const Modifiers ctrl{.ctrl = true};
    const Modifiers alt{.alt = true};
    const Modifiers windows{.platform = true};
    // In the multi-byte case the cursor goes from 3 to 1, backspace takes "é", delete takes "€",
    // and "ü" typed at 0 leaves the cursor at 1. Text with a control character in it is dropped
    // whole, not stripped: "a\nb" adds neither letter. In the multi-line case both enters add one
    // line feed, with "\r" or without text, so the key's name decides.
    const Case cases[] = {
        {"typing appends", false, false, "", {typed("a"), typed("b"), typed("c")}, "abc", 3, "abc"},
        {"typing after set_text goes at the end",
         false,
         false,
         "8G",
         {typed("B")},
         "8GB",
         3,
         "8GB"},
        {"left then typing inserts before the last character",
         false,
         false,
         "ac",
         {key("left"), typed("b")},
         "abc",
         2,
         "ab"},
        {"home then typing inserts at the start",
         false,
         false,
         "bc",
         {key("home"), typed("a")},
         "abc",
         1,
         "a"},
        {"end after home", false, false, "abc", {key("home"), key("end")}, "abc", 3, "abc"},
        {"left stops at 0, right at the end",
         false,
         false,
         "ab",
         {key("left"), key("left"), key("left"), key("right"), key("right"), key("right")},
         "ab",
         2,
         "ab"},
        {"backspace removes the character before the cursor",
         false,
         false,
         "abc",
         {key("left"), key("backspace")},
         "ac",
         1,
         "a"},
        {"backspace at 0 changes nothing",
         false,
         false,
         "abc",
         {key("home"), key("backspace", "\b")},
         "abc",
         0,
         ""},
        {"delete removes the character at the cursor",
         false,
         false,
         "abc",
         {key("home"), key("delete")},
         "bc",
         0,
         ""},
        {"delete at the end changes nothing",
         false,
         false,
         "abc",
         {key("delete", "\x7f")},
         "abc",
         3,
         "abc"},
        {"multi-byte characters move and go whole",
         false,
         false,
         "é€😀",
         {key("left"), key("left"), key("backspace"), key("delete"), typed("ü")},
         "ü😀",
         1,
         "ü"},
        {"a composed sequence is inserted whole",
         false,
         false,
         "x",
         {key("home"), typed("e\xCC\x81")},
         "e\xCC\x81x",
         2,
         "e\xCC\x81"},
        {"ctrl or the windows key types nothing; alt does",
         false,
         false,
         "",
         {typed("a", ctrl), typed("b", windows), typed("c", alt)},
         "c",
         1,
         "c"},
        {"control characters are not inserted",
         false,
         false,
         "",
         {typed("\t"), typed("a\nb"), typed("\xC2\x85"), typed("ok")},
         "ok",
         2,
         "ok"},
        {"enter inserts nothing in a single-line field",
         false,
         false,
         "ab",
         {key("enter", "\r")},
         "ab",
         2,
         "ab"},
        {"enter inserts a line feed in a multi-line field",
         false,
         true,
         "ab",
         {key("home"), key("enter", "\r"), key("end"), key("enter")},
         "\nab\n",
         4,
         "\nab\n"},
        {"masked text shows one bullet per character",
         true,
         false,
         "p€",
         {key("left")},
         "p€",
         1,
         "\xE2\x80\xA2"},
        {"backspace in a masked field removes the last character whatever its length",
         true,
         false,
         "p€",
         {key("backspace")},
         "p",
         1,
         "\xE2\x80\xA2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TextField field("", c.masked, c.multiline);
        // Leaves the cursor at the end of the text: "ac" starts at 2, and one left puts it at 1.
        field.set_text(c.start);
        for (const auto& k : c.keys)
            field.on_key_down(k);
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.cursor(), c.cursor);
        EXPECT_EQ(field.shown_before_cursor(), c.before_caret);
    }
}

// Keys that move the cursor redraw even when it cannot move; keys that change nothing do not.
TEST(TextField, WhichKeysAskForARedraw) {
    // One field throughout, so the order matters: it is empty with the cursor at 0 until "q" is
    // typed, and the last key meets a cursor already at the end, 1.
    TextField field("", false, false);
    EXPECT_TRUE(field.on_key_down(key("left")));
    EXPECT_TRUE(field.on_key_down(key("home")));
    EXPECT_FALSE(field.on_key_down(key("backspace", "\b")));
    EXPECT_FALSE(field.on_key_down(key("delete")));
    EXPECT_FALSE(field.on_key_down(key("enter", "\r")));
    EXPECT_FALSE(field.on_key_down(typed("q", Modifiers{.ctrl = true})));
    EXPECT_TRUE(field.on_key_down(typed("q")));
    EXPECT_TRUE(field.on_key_down(key("right")));
}

TEST(TextField, MaskedShownTextAndCreation) {
    TextField password("", true, false);
    EXPECT_EQ(password.cursor(), 0u);
    EXPECT_EQ(password.text(), "");
    password.set_text("aé");
    // Three bytes but two characters, so two bullets and a cursor at 2.
    EXPECT_EQ(password.shown_text(), "\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(password.cursor(), 2u);
    TextField memory("e.g. 8GB", false, false);
    // The placeholder is kept apart from the text and is not part of what is shown once there is
    // text.
    EXPECT_EQ(memory.placeholder(), "e.g. 8GB");
    memory.set_text("8GB");
    EXPECT_EQ(memory.shown_text(), "8GB");
}

} // namespace
} // namespace karv::gui
