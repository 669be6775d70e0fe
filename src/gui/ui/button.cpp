#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

namespace karv::gui {
namespace {

Element button_box(std::string id, std::string label) {
    Element box;
    box.id(std::move(id))
        .flex_row()
        .items_center()
        .padding_x(rem(0.75))
        .padding_y(rem(0.25))
        .rounded(rem(0.375))
        .border(1)
        .child(std::move(label));
    return box;
}

} // namespace

Element ui_button(std::string id, std::string label) {
    Element button = button_box(std::move(id), std::move(label));
    button.border_color(palette::border)
        .bg(palette::white)
        .text_color(palette::text)
        .cursor_pointer()
        .hover({.background = palette::soft_border})
        .pressed({.background = palette::border});
    return button;
}

Element ui_button_disabled(std::string id, std::string label) {
    Element button = button_box(std::move(id), std::move(label));
    button.border_color(palette::soft_border)
        .bg(palette::light_background)
        .text_color(palette::disabled_text);
    return button;
}

Element ui_toolbar() {
    Element bar;
    bar.flex_row().flex_wrap().padding(rem(0.5)).gap(rem(0.5));
    return bar;
}

} // namespace karv::gui
