/*
 * Edits a UTF-8 string by character position. The key handler moves a cursor counted in
 * characters, and byte_offset turns that count into a byte position when the string is cut or
 * extended, so edits land on character boundaries. Counting and offsetting both step with
 * character_length, so they agree even on malformed text. These helpers scan from the start of the
 * text, so a key press costs time in proportion to its length.
 */
#include "gui/input/text_field.hpp"

#include "core/text/unicode.hpp"

namespace karv::gui {

namespace {

constexpr std::string_view kBullet = "\xE2\x80\xA2";

// The length of the character at the start of `bytes`; a malformed byte stands alone.
std::size_t character_length(std::string_view bytes) {
    char32_t code_point = 0;
    std::size_t length = unicode::decode_utf8(bytes, code_point);
    // The scanning loops advance by this result, so a 0 would keep them on the same byte forever.
    return length == 0 ? 1 : length;
}

// The byte offset of character `index`; the end for an index past it.
std::size_t byte_offset(std::string_view text, std::size_t index) {
    std::size_t offset = 0;
    // For "éa" (3 bytes), index 1 gives offset 2, and index 2 or 5 gives 3.
    for (std::size_t i = 0; i < index && offset < text.size(); ++i)
        offset += character_length(text.substr(offset));
    return offset;
}

bool is_control(char32_t c) {
    // Line feed and tab fall in the first range, so typed or pasted text holding one is not
    // insertable.
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Typed text that may go in: valid UTF-8 without a control character.
bool insertable(std::string_view text) {
    if (text.empty())
        return false;
    while (!text.empty()) {
        char32_t c = 0;
        std::size_t length = unicode::decode_utf8(text, c);
        // One bad character refuses the whole piece; nothing is inserted in part.
        if (length == 0 || is_control(c))
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string bullets(std::size_t count) {
    std::string out;
    out.reserve(count * kBullet.size());
    for (std::size_t i = 0; i < count; ++i)
        out += kBullet;
    return out;
}

} // namespace

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); ++count)
        offset += character_length(text.substr(offset));
    return count;
}

TextField::TextField(std::string placeholder, bool masked, bool multiline)
    : placeholder_(std::move(placeholder)), masked_(masked), multiline_(multiline) {}

void TextField::set_text(std::string text) {
    text_ = std::move(text);
    cursor_ = character_count(text_);
}

bool TextField::on_key_down(const KeyDown& event) {
    const std::size_t n = character_count(text_);
    // The branches below rely on the cursor being at most n.
    cursor_ = std::min(cursor_, n);
    const std::string& key = event.key;
    if (key == "end") {
        cursor_ = n;
        return true;
    }
    if (key == "home") {
        cursor_ = 0;
        return true;
    }
    if (key == "left") {
        cursor_ -= cursor_ > 0 ? 1 : 0;
        return true;
    }
    if (key == "right") {
        cursor_ += cursor_ < n ? 1 : 0;
        return true;
    }
    // The line feed goes in directly because insertable would refuse it.
    if (key == "enter" && multiline_) {
        insert("\n");
        return true;
    }
    if (key == "delete" && cursor_ < n) {
        erase_at(cursor_);
        return true;
    }
    if (key == "backspace" && cursor_ > 0) {
        // With "abc" and the cursor at 2, character 1 goes, leaving "ac" and the cursor at 1.
        erase_at(cursor_ - 1);
        --cursor_;
        return true;
    }
    if (event.modifiers.ctrl || event.modifiers.platform || !insertable(event.text))
        return false;
    insert(event.text);
    return true;
}

std::string TextField::shown_text() const {
    return masked_ ? bullets(character_count(text_)) : text_;
}

std::string TextField::shown_before_cursor() const {
    std::size_t before = std::min(cursor_, character_count(text_));
    // Masks by the same rule as shown_text, so the result is a prefix of it, as the drawing code
    // requires.
    if (masked_)
        return bullets(before);
    return text_.substr(0, byte_offset(text_, before));
}

void TextField::insert(std::string_view piece) {
    text_.insert(byte_offset(text_, cursor_), piece);
    // Counts characters, not bytes: "é" adds 2 bytes but moves the cursor by 1.
    cursor_ += character_count(piece);
}

void TextField::erase_at(std::size_t index) {
    std::size_t offset = byte_offset(text_, index);
    text_.erase(offset, character_length(std::string_view(text_).substr(offset)));
}

} // namespace karv::gui
