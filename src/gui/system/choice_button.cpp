/*
 * Draws one option of a choice as a button whose text is also its id and the value its click hands
 * on, with an accent border while it is the current one.
 */
#include "gui/system/settings_page.hpp"
#include "gui/system/system_layout.hpp"
#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

namespace karv::gui {

Element choice_button(std::string option, std::string_view current,
                      const std::weak_ptr<Karv>& handle) {
    Element button = ui_button(option, option);
    if (option == current)
        button.border_color(palette::accent);
    button.on_click([handle, option] { on_choice_click(handle, option); });
    return button;
}

} // namespace karv::gui
