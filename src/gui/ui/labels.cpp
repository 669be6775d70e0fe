#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

namespace karv::gui {

Element ui_hint(std::string text) {
    Element hint;
    hint.padding_x(rem(0.75))
        .padding_bottom(rem(0.5))
        .text_size(rem(0.875))
        .text_color(palette::muted_text)
        .child(std::move(text));
    return hint;
}

Element ui_note(std::string text) {
    Element note;
    note.padding(rem(1.5)).text_color(palette::muted_text).child(std::move(text));
    return note;
}

Element ui_form_label(std::string text) {
    Element label;
    label.width(px(150))
        .text_size(rem(0.875))
        .text_color(palette::muted_text)
        .child(std::move(text));
    return label;
}

Element ui_heading(std::string text) {
    Element heading;
    heading.padding_top(rem(1))
        .padding_bottom(rem(0.5))
        .font_weight(700)
        .text_color(palette::text)
        .child(std::move(text));
    return heading;
}

} // namespace karv::gui
