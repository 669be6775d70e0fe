#pragma once
// The window's six actions and the seven keys bound to them. They are bound when the window
// opens; nothing registers them before.

#include "core/error.hpp"
#include "gui/toolkit/ui.hpp"

#include <array>
#include <functional>
#include <memory>
#include <string_view>

namespace karv::gui {

class Karv;

enum class Action { NewMachine, Refresh, ZoomIn, ZoomOut, ZoomReset, Quit };

struct KeyBinding {
    std::string_view keys;
    Action action;
};

inline constexpr std::array<KeyBinding, 7> kKeyBindings{{
    {"ctrl-n", Action::NewMachine},
    {"f5", Action::Refresh},
    {"ctrl-+", Action::ZoomIn},
    {"ctrl-=", Action::ZoomIn},
    {"ctrl--", Action::ZoomOut},
    {"ctrl-0", Action::ZoomReset},
    {"ctrl-q", Action::Quit},
}};

// Does what the header's button of the same name does; Quit calls `quit`. A new-machine key
// while a dialog is open does nothing (the button is out of reach, and the dialog's typing
// would be lost).
void perform_action(Action action, const std::weak_ptr<Karv>& view,
                    const std::function<void()>& quit);

// Binds the seven keys, in the order of the table, on `ui`.
Status bind_keys(Ui& ui, const std::weak_ptr<Karv>& view, std::function<void()> quit);

} // namespace karv::gui
