/*
 * Lays out one form row: the label, then the field in a box 280 pixels wide, both centred
 * vertically.
 */
#include "gui/system/system_layout.hpp"
#include "gui/ui/blocks.hpp"

namespace karv::gui {

Element system_labelled_row(std::string label, Element field) {
    return div()
        .flex_row()
        .items_center()
        .gap(rem(0.5))
        .padding_y(rem(0.25))
        .child(ui_form_label(std::move(label)))
        .child(div().width(px(280)).child(std::move(field)));
}

} // namespace karv::gui
