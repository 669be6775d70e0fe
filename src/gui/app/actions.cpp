#include "gui/app/actions.hpp"

#include "gui/app/frame_actions.hpp"
#include "gui/app/karv.hpp"

namespace karv::gui {

void perform_action(Action action, const std::weak_ptr<Karv>& view,
                    const std::function<void()>& quit) {
    switch (action) {
    case Action::NewMachine:
        if (auto karv = view.lock(); karv && !karv->dialog)
            on_new_machine_click(view);
        return;
    case Action::Refresh:
        on_refresh_click(view);
        return;
    case Action::ZoomIn:
        on_zoom_in_click(view);
        return;
    case Action::ZoomOut:
        on_zoom_out_click(view);
        return;
    case Action::ZoomReset:
        on_zoom_reset_click(view);
        return;
    case Action::Quit:
        quit();
        return;
    }
}

Status bind_keys(Ui& ui, const std::weak_ptr<Karv>& view, std::function<void()> quit) {
    for (const auto& binding : kKeyBindings) {
        Action action = binding.action;
        KARV_TRY(
            ui.bind(binding.keys, [action, view, quit] { perform_action(action, view, quit); }));
    }
    return success();
}

} // namespace karv::gui
