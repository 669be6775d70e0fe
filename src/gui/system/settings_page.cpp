#include "gui/app/field_view.hpp"
#include "gui/app/karv.hpp"
#include "gui/pages.hpp"
#include "gui/system/settings_actions.hpp"
#include "gui/system/system_layout.hpp"
#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

namespace karv::gui {

namespace {

using Handle = std::weak_ptr<Karv>;

Element control_row() {
    Element row;
    row.flex_row().items_center().gap(rem(0.5)).padding_y(rem(0.25));
    return row;
}

Element networking_row(const Karv& view, const Handle& handle) {
    const std::string& current = view.settings_form.networking_mode;
    return control_row()
        .child(ui_form_label("Networking"))
        .child(choice_button("nat", current, handle))
        .child(choice_button("mirrored", current, handle));
}

Element proxy_toggle_row(const Karv& view, const Handle& handle) {
    Element toggle = ui_button("proxy-toggle", view.proxy_enabled ? "Proxy: on" : "Proxy: off");
    toggle.on_click([handle] { on_proxy_toggle_click(handle); });
    return control_row().child(std::move(toggle));
}

// Saving a form that was never filled from the files would write its empty inputs over the
// user's memory, processors, networking mode and proxy; so "Save" waits for the first read.
Element save_row(const Karv& view, const Handle& handle) {
    Element save;
    if (view.settings_loaded) {
        save = ui_button("save-settings", "Save");
        save.on_click([handle] { on_save_settings_click(handle); });
    } else {
        save = ui_button_disabled("save-settings", "Save");
    }
    Element row;
    row.padding_top(rem(1)).items_start().child(std::move(save));
    return row;
}

// An empty Password field over a stored password that could not be read would look like no
// password at all; the note says that "Save" keeps it.
Element password_row(const Karv& view, Element row) {
    if (!view.settings_form.proxy.password_unread || !view.proxy_password_input.text().empty())
        return row;
    Element note;
    note.grow()
        .min_width(px(0))
        .text_size(rem(0.875))
        .text_color(palette::muted_text)
        .child("The stored password could not be read — it is kept unless you type a new one.");
    return row.child(std::move(note));
}

Element shared_vm_note() {
    Element note;
    note.padding_top(rem(0.5))
        .text_size(rem(0.875))
        .text_color(palette::muted_text)
        .child("Changes to the shared virtual machine take effect after Shut down WSL, not "
               "immediately.");
    return note;
}

} // namespace

Element render_settings_page(const Karv& view, const std::weak_ptr<Karv>& handle) {
    // The view's own fields, so that focus, cursor and typing survive every redraw.
    auto input_row = [&](std::string label, TextField Karv::*field) {
        return system_labelled_row(std::move(label), render_text_field(view, handle, field));
    };
    Element page;
    page.flex_col()
        .size_full()
        .padding(rem(1))
        .overflow_hidden()
        .child(ui_heading("Shared virtual machine (.wslconfig)"))
        .child(input_row("Memory", &Karv::memory_input))
        .child(input_row("Processors", &Karv::processors_input))
        .child(networking_row(view, handle))
        .child(ui_heading("Proxy for terminals karv opens"))
        .child(proxy_toggle_row(view, handle))
        .child(input_row("Host", &Karv::proxy_host_input))
        .child(input_row("Port", &Karv::proxy_port_input))
        .child(input_row("User", &Karv::proxy_user_input))
        .child(password_row(view, input_row("Password", &Karv::proxy_password_input)))
        .child(input_row("No proxy for", &Karv::no_proxy_input))
        .child(save_row(view, handle))
        .child(shared_vm_note());
    return page;
}

} // namespace karv::gui
