/*
 * Carries out the clicks of the Settings page on the root view. The toggle and the networking
 * choice change only the view's state and ask for a redraw; Save gathers that state and the text
 * inputs into one form and dispatches it as a job.
 */
#include "core/text/white_space.hpp"
#include "gui/app/karv.hpp"
#include "gui/system/settings_actions.hpp"

namespace karv::gui {

namespace {

std::string trimmed(const TextField& field) {
    return std::string(unicode::trim_white_space(field.text()));
}

} // namespace

SettingsForm settings_form_from_inputs(const Karv& karv) {
    SettingsForm form;
    form.proxy.enabled = karv.proxy_enabled;
    form.proxy.host = trimmed(karv.proxy_host_input);
    form.proxy.port = trimmed(karv.proxy_port_input);
    form.proxy.username = trimmed(karv.proxy_user_input);
    // Blanks may belong to a password.
    form.proxy.password = karv.proxy_password_input.text();
    // A stored password the read could not see stays in the store unless one is typed here.
    form.proxy.password_unread = karv.settings_form.proxy.password_unread;
    form.proxy.no_proxy = trimmed(karv.no_proxy_input);
    form.memory = trimmed(karv.memory_input);
    form.processors = trimmed(karv.processors_input);
    // The mode has no text input: it is what on_choice_click last stored, or the form's earlier
    // value if nothing was chosen.
    form.networking_mode = karv.settings_form.networking_mode;
    return form;
}

void on_choice_click(const std::weak_ptr<Karv>& handle, std::string option) {
    auto karv = handle.lock();
    if (!karv)
        return;
    // Stored as given, without checking it against the known modes.
    karv->settings_form.networking_mode = std::move(option);
    karv->host().request_redraw();
}

void on_proxy_toggle_click(const std::weak_ptr<Karv>& handle) {
    auto karv = handle.lock();
    if (!karv)
        return;
    karv->proxy_enabled = !karv->proxy_enabled;
    karv->host().request_redraw();
}

void on_save_settings_click(const std::weak_ptr<Karv>& handle) {
    auto karv = handle.lock();
    if (!karv)
        return;
    // The form is built at the click, so it holds the inputs as they stand at that moment.
    karv->dispatch_job(Job{Job::SaveSettings{settings_form_from_inputs(*karv)}});
    karv->host().request_redraw();
}

} // namespace karv::gui
