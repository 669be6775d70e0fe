#pragma once
// The window's text input, without its drawing: the text, the insertion point and the keys
// that change them. A character is one Unicode scalar value; the cursor counts characters.

#include "gui/toolkit/focus.hpp"
#include "gui/toolkit/window.hpp"

#include <cstddef>
#include <string>

namespace karv::gui {

class TextField {
  public:
    TextField(std::string placeholder, bool masked, bool multiline);

    const std::string& placeholder() const { return placeholder_; }
    const std::string& text() const { return text_; }
    // The number of characters before the insertion point.
    std::size_t cursor() const { return cursor_; }
    bool masked() const { return masked_; }
    bool multiline() const { return multiline_; }
    // The field's keyboard focus: a mouse press on its element takes it.
    const FocusHandle& focus_handle() const { return focus_; }

    // Replaces the text; the cursor goes after its last character.
    void set_text(std::string text);

    // Typing, "left", "right", "home", "end", "backspace", "delete" and, in a multi-line field,
    // "enter". True when the field is to be drawn again.
    bool on_key_down(const KeyDown& event);

    // What the field shows: the text, or one bullet (U+2022) per character when masked.
    std::string shown_text() const;
    // The part of the shown text before the cursor: the caret stands at its end.
    std::string shown_before_cursor() const;

  private:
    void insert(std::string_view piece);
    void erase_at(std::size_t index);

    std::string placeholder_;
    std::string text_;
    FocusHandle focus_;
    std::size_t cursor_ = 0;
    bool masked_ = false;
    bool multiline_ = false;
};

// The number of characters of a UTF-8 text; a byte that starts no valid sequence counts as one.
std::size_t character_count(std::string_view text);

} // namespace karv::gui
