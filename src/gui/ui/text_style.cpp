#include "gui/ui/blocks.hpp"

namespace karv::gui {

Element font_monospace(Element element) {
    element.font_family(FontFamily::Monospace);
    return element;
}

Element text_ellipsis(Element element) {
    element.text_ellipsis();
    return element;
}

} // namespace karv::gui
