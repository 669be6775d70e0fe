#include "gui/system/system_layout.hpp"

namespace karv::gui {

Element page_layout(Element toolbar, Element hint, Element body) {
    body.grow(1).overflow_hidden();
    return div()
        .flex_col()
        .size_full()
        .child(std::move(toolbar))
        .child(std::move(hint))
        .child(std::move(body));
}

} // namespace karv::gui
