#include "gui/app/list_read.hpp"

#include "gui/ui/blocks.hpp"

namespace karv::gui {

Element empty_list_body(const ListRead& read, std::string empty_note) {
    if (read.failure)
        return ui_note(*read.failure);
    if (!read.succeeded)
        return div();
    return ui_note(std::move(empty_note));
}

} // namespace karv::gui
