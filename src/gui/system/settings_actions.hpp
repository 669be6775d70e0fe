#pragma once
// What the Settings page's controls do. Each handler holds the weak handle of the root view and
// does nothing once the view is gone.

#include "gui/system/settings_page.hpp"
#include "gui/worker/settings_form.hpp"

#include <memory>

namespace karv::gui {

class Karv;

// The form as "Save" sends it: every input trimmed of white space but the password, which is
// sent exactly as typed.
SettingsForm settings_form_from_inputs(const Karv& karv);

// on_choice_click (settings_page.hpp) chooses the form's networking mode, not the one the
// Network page shows.
void on_proxy_toggle_click(const std::weak_ptr<Karv>& handle);
void on_save_settings_click(const std::weak_ptr<Karv>& handle);

} // namespace karv::gui
