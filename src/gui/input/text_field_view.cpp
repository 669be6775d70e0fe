/*
 * Builds a text field's elements from its current state and keeps nothing between calls. The outer
 * box gets the focus handle, key handler and colours, then goes to the single-line or multi-line
 * body, which fills in the placeholder or the text. The caret is an ordinary child placed between
 * the two halves of its line, so layout positions it and no text has to be measured.
 */
#include "gui/input/text_field_view.hpp"

#include "gui/ui/palette.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace karv::gui {

namespace {

Element caret() {
    return div().width(px(1)).height(px(16)).margin_left(px(1)).shrink(0).bg(palette::text);
}

// One line of text that never wraps (the field's box cuts what does not fit).
Element line_text(std::string_view line) {
    return text(std::string(line)).whitespace_nowrap().shrink(0);
}

// The shown text with the caret after `before` (a prefix of `shown`).
Element line_with_caret(std::string_view shown, std::string_view before) {
    // Cuts `shown` by the byte length of `before`, so the two must come from the same masking; a
    // `before` longer than `shown` would make substr throw.
    return div()
        .flex_row()
        .items_center()
        .child(line_text(before))
        .child(caret())
        .child(line_text(shown.substr(before.size())));
}

// Gives at least one line: "" yields one empty line and "a\n" yields "a" and "", so a caret after
// a final line feed has a row to stand on. The views point into `text`, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

Element multiline_body(Element box, const TextField& field, bool with_caret) {
    box.flex_col().min_height(px(160)).font_family(FontFamily::Monospace).text_size(rem(0.875));
    if (field.text().empty())
        return box.child(line_text(field.placeholder()));
    std::string shown = field.shown_text();
    std::string before = field.shown_before_cursor();
    // The caret's row is the one after the last line feed before it.
    const auto caret_line =
        static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    // With "ab\ncd" before the cursor, caret_line is 1, last_break is 2 and line_start is 3, so
    // "cd" stands left of the caret. Masked text has no line feeds, which leaves a single row.
    const std::size_t last_break = before.rfind('\n');
    const std::size_t line_start = last_break == std::string::npos ? 0 : last_break + 1;
    auto lines = split_lines(shown);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (with_caret && i == caret_line)
            box.child(line_with_caret(lines[i], std::string_view(before).substr(line_start)));
        else
            box.child(line_text(lines[i]));
    }
    return box;
}

Element single_line_body(Element box, const TextField& field, bool with_caret) {
    box.flex_row().items_center().height(px(28));
    if (field.text().empty())
        return box.child(line_text(field.placeholder()));
    std::string shown = field.shown_text();
    // The temporary string lives until the end of this statement, and line_text copies what it
    // needs, so no view is left dangling.
    if (with_caret)
        return box.child(line_with_caret(shown, field.shown_before_cursor()));
    return box.child(line_text(shown));
}

} // namespace

Element text_field_element(const TextField& field, KeyHandler on_key) {
    const bool focused = field.focus_handle().is_focused();
    // An empty field shows its placeholder without a caret even when focused; only the border
    // colour then tells the focus.
    const bool with_caret = focused && !field.text().empty();
    Element box;
    box.track_focus(field.focus_handle())
        .on_key_down(std::move(on_key))
        .cursor(Cursor::Text)
        .padding_y(rem(0.25))
        .padding_x(rem(0.5))
        .border(1)
        .rounded(rem(0.375))
        .border_color(focused ? palette::accent : palette::border)
        .bg(palette::white)
        .text_color(field.text().empty() ? palette::muted_text : palette::text)
        .overflow_hidden();
    if (field.multiline())
        return multiline_body(std::move(box), field, with_caret);
    return single_line_body(std::move(box), field, with_caret);
}

} // namespace karv::gui
