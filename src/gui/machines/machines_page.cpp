/*
 * Lays out the Machines page as a column of two toolbars above the table. Nothing is kept here
 * between frames: each render reads the view, and the selected name decides whether the
 * per-machine buttons are live or disabled. Live buttons copy that name into their click closures
 * and pass it to the handlers, while a click on a row changes the selection that the next render
 * reads.
 */
#include "gui/app/frame_actions.hpp"
#include "gui/app/karv.hpp"
#include "gui/app/prompts.hpp"
#include "gui/machines/machine_actions.hpp"
#include "gui/machines/machine_table.hpp"
#include "gui/pages.hpp"
#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

#include <algorithm>
#include <span>

namespace karv::gui {

namespace {

using Handle = std::weak_ptr<Karv>;

// Takes the free width of the toolbar, which pushes the buttons after it to the far end.
Element spacer() {
    return div().grow(1);
}

// A live button whose click runs `act` with the machine's name as drawn.
Element named_button(std::string id, std::string label, const Handle& handle,
                     const std::string& name, void (*act)(const Handle&, const std::string&)) {
    // The parameters are references but are captured by value, because the click comes after this
    // function has returned.
    Element button = ui_button(std::move(id), std::move(label));
    button.on_click([handle, name, act] { act(handle, name); });
    return button;
}

// The second argument of Export and Move is a value, the others take a reference.
Element named_flow_button(std::string id, std::string label, const Handle& handle,
                          const std::string& name, void (*flow)(const Handle&, std::string)) {
    // Each click hands the flow a fresh copy of the name, so the button can be clicked again.
    Element button = ui_button(std::move(id), std::move(label));
    button.on_click([handle, name, flow] { flow(handle, name); });
    return button;
}

// Needs no machine, so it is live with or without a selection.
Element new_button(const Handle& handle) {
    Element button = ui_button("new", "New");
    button.on_click([handle] { on_new_machine_click(handle); });
    return button;
}

Element first_toolbar(const std::optional<std::string>& name, const Handle& handle) {
    Element bar = ui_toolbar();
    bar.child(new_button(handle));
    // Both branches list the same ids and labels in the same order, so the toolbar does not shift
    // when a selection appears or goes. A button added to one branch belongs in the other too.
    if (name) {
        bar.child(machine_job_button(handle, "start", "Start", *name, start_job))
            .child(machine_job_button(handle, "stop", "Stop", *name, stop_job))
            .child(machine_open_button(handle, "terminal", "Terminal", *name, open_terminal_action))
            .child(machine_open_button(handle, "code", "VS Code", *name, open_code_action))
            .child(machine_open_button(handle, "files", "Files", *name, open_files_action))
            .child(spacer())
            .child(named_button("delete", "Delete", handle, *name, on_delete_click)
                       .text_color(palette::danger_text));
    } else {
        // Without a selection there is no name to act on, so these buttons get neither a name nor
        // a click handler.
        bar.child(ui_button_disabled("start", "Start"))
            .child(ui_button_disabled("stop", "Stop"))
            .child(ui_button_disabled("terminal", "Terminal"))
            .child(ui_button_disabled("code", "VS Code"))
            .child(ui_button_disabled("files", "Files"))
            .child(spacer())
            .child(ui_button_disabled("delete", "Delete"));
    }
    // Stands outside the branches because refreshing does not depend on a selection.
    Element refresh = ui_button("refresh", "Refresh");
    refresh.on_click([handle] { on_refresh_click(handle); });
    bar.child(std::move(refresh));
    return bar;
}

// Used by both forms of the second toolbar: restoring starts from an archive and not from a
// selected machine, so the button stays live.
Element restore_button(const Handle& handle) {
    Element button = ui_button("restore", "Restore ...");
    button.on_click([handle] { on_restore_click(handle); });
    return button;
}

Element second_toolbar(const std::optional<std::string>& name, const Handle& handle) {
    Element bar = ui_toolbar();
    // As in the first toolbar, the disabled and live lists must keep the same ids, labels and
    // order.
    if (!name) {
        return bar.child(ui_button_disabled("details", "Details"))
            .child(ui_button_disabled("default", "Set as default"))
            .child(ui_button_disabled("clone", "Clone"))
            .child(ui_button_disabled("export", "Export"))
            .child(restore_button(handle))
            .child(ui_button_disabled("compact", "Compact"))
            .child(ui_button_disabled("move", "Move the disk"))
            .child(ui_button_disabled("sparse", "Make sparse"))
            .child(ui_button_disabled("conf", "wsl.conf"));
    }
    // The buttons differ in what a click starts. Details, Set as default and wsl.conf submit their
    // job at once; Clone, Compact and Make sparse open a dialog first; Export and Move ask for a
    // path first.
    return bar.child(machine_job_button(handle, "details", "Details", *name, read_details_job))
        .child(machine_job_button(handle, "default", "Set as default", *name, set_default_job))
        .child(named_button("clone", "Clone", handle, *name, on_clone_machine_click))
        .child(named_flow_button("export", "Export", handle, *name, on_export_click))
        .child(restore_button(handle))
        .child(named_button("compact", "Compact", handle, *name, on_compact_click))
        .child(named_flow_button("move", "Move the disk", handle, *name, on_move_disk_click))
        .child(named_button("sparse", "Make sparse", handle, *name, on_make_sparse_click))
        .child(machine_job_button(handle, "conf", "wsl.conf", *name, read_wsl_conf_job));
}

// Rows that do not fit below the toolbars are cut off: the page does not scroll. The area takes
// the room the toolbars leave whatever its rows need (so a long list is never measured whole):
// it grows from a height of nothing. Rows that could not show even in the whole window are not
// built at all.
Element table_area(const Karv& view, const Handle& handle, float window_height) {
    Element area = div();
    area.flex_col().height(px(0)).grow(1).overflow_hidden();
    // With no machines the table header is left out too, and the message body fills the area
    // alone.
    if (view.machine_list.empty())
        return area.child(empty_list_body(
            view.machines_read, "No WSL distributions registered. New machine makes one."));
    area.child(ui_table_header(machine_columns()));
    // Measured against the whole window, which is taller than this area, so a few hidden rows may
    // be built but no visible one is missed. With room for 20 rows, 200 machines give 20 and 3
    // machines give 3; the minimum also keeps first(rows) within the list, which it requires.
    std::size_t rows = std::min(view.machine_list.size(), ui_table_rows_within(window_height));
    for (const auto& machine : std::span(view.machine_list).first(rows)) {
        // Compared by name, so the mark follows the machine if the list changes order; a selected
        // name that is not in the list marks no row.
        bool selected = view.selected_machine && *view.selected_machine == machine.name;
        area.child(machine_row(machine, selected, handle));
    }
    return area;
}

} // namespace

Element render_machines_page(const Karv& view, const std::weak_ptr<Karv>& handle,
                             float window_height) {
    // Every per-machine control carries the selected name as the page was drawn.
    const std::optional<std::string>& name = view.selected_machine;
    Element page = div();
    // The column fills the window area it is given, which is what gives the table area spare
    // height to grow into below the toolbars.
    page.flex_col()
        .size_full()
        .child(first_toolbar(name, handle))
        .child(second_toolbar(name, handle))
        .child(table_area(view, handle, window_height));
    return page;
}

} // namespace karv::gui
