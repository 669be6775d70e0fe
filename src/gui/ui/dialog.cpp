#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

namespace karv::gui {

Element ui_dialog_box() {
    return div()
        .id("modal-box")
        .occlude()
        .flex_col()
        .gap(rem(0.75))
        .padding(rem(1))
        .min_width(px(360))
        .max_width(px(620))
        .bg(palette::white)
        .border(1)
        .border_color(palette::border)
        .rounded(rem(0.5))
        .shadow({rgba(0, 0, 0, 0.1f), 0, 10, 15, -3})
        .shadow({rgba(0, 0, 0, 0.1f), 0, 4, 6, -4});
}

Element ui_dialog_scrim() {
    return div()
        .id("modal-scrim")
        .absolute()
        .top(px(0))
        .left(px(0))
        .size_full()
        .flex_row()
        .items_center()
        .justify_center()
        .bg(rgba(0, 0, 0, 0.35f));
}

} // namespace karv::gui
