#include "gui/system/system_layout.hpp"

namespace karv::gui {

Element page_layout(Element toolbar, Element hint, Element body) {
    // The body takes the room the toolbar and the hint leave whatever its rows need (so a long
    // list is never measured whole): it grows from a height of nothing.
    body.height(px(0)).grow(1).overflow_hidden();
    return div()
        .flex_col()
        .size_full()
        .child(std::move(toolbar))
        .child(std::move(hint))
        .child(std::move(body));
}

} // namespace karv::gui
