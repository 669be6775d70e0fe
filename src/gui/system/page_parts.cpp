/*
 * Builds the buttons and the spacer that the system pages put in their toolbars and rows. The
 * presence of a click handler alone decides whether an action button is live, and danger_button
 * builds on action_button, adding only the red label.
 */
#include "gui/system/page_parts.hpp"

#include "gui/app/frame_actions.hpp"
#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

namespace karv::gui {

Element action_button(std::string id, std::string label, std::optional<ClickHandler> click) {
    if (!click)
        return ui_button_disabled(std::move(id), std::move(label));
    Element button = ui_button(std::move(id), std::move(label));
    button.on_click(std::move(*click));
    return button;
}

Element danger_button(std::string id, std::string label, std::optional<ClickHandler> click) {
    // Noted before click is moved from, so the colour does not rest on a moved-from object.
    const bool live = click.has_value();
    Element button = action_button(std::move(id), std::move(label), std::move(click));
    if (live)
        button.text_color(palette::danger_text);
    return button;
}

Element toolbar_spacer() {
    return div().grow(1);
}

Element refresh_button(std::string id, const std::weak_ptr<Karv>& handle) {
    Element button = ui_button(std::move(id), "Refresh");
    button.on_click([handle] { on_refresh_click(handle); });
    return button;
}

} // namespace karv::gui
