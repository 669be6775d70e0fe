/*
 * Defines the Machines table's columns and builds its rows. The column list is the one source of
 * widths: the page makes the header from it and each row reads its cell widths from it by
 * position, which keeps titles and cells aligned.
 */
#include "gui/machines/machine_table.hpp"

#include "core/info/human_size.hpp"
#include "core/info/used_percent.hpp"
#include "gui/machines/machine_actions.hpp"

#include <fmt/format.h>

namespace karv::gui {

namespace {

constexpr Color kRunningText = rgb(21, 128, 61);

} // namespace

const std::vector<Column>& machine_columns() {
    // Built on the first call and kept, so the returned reference stays valid. machine_row uses
    // positions 0 to 6, so a column moved or added here needs the same change there.
    static const std::vector<Column> columns = {
        {"Name", 150}, {"State", 80},        {"WSL", 50},      {"Managed", 75},
        {"Disk", 90},  {"Used inside", 130}, {"Address", 120},
    };
    return columns;
}

std::string used_inside_text(const std::optional<DiskUsage>& usage) {
    if (!usage)
        return "";
    return fmt::format("{}% of {}", used_percent(usage->used, usage->size),
                       human_size(usage->size));
}

Element machine_row(const DistroDetails& machine, bool selected,
                    const std::weak_ptr<Karv>& handle) {
    const auto& columns = machine_columns();
    Element state = ui_cell(machine.running ? "Running" : "Stopped", columns[1].width_px);
    // A stopped machine keeps the cell's own colour.
    if (machine.running)
        state.text_color(kRunningText);

    // An unknown disk size (0) or address gives a blank cell, so the later cells keep their
    // columns.
    Element row = ui_table_row("machine-" + machine.name, selected);
    row.child(ui_cell(machine.is_default ? machine.name + " *" : machine.name, columns[0].width_px))
        .child(std::move(state))
        .child(ui_cell(std::to_string(machine.version), columns[2].width_px))
        .child(ui_cell(machine.managed ? "yes" : "no", columns[3].width_px))
        .child(ui_cell(machine.disk_size == 0 ? "" : human_size(machine.disk_size),
                       columns[4].width_px))
        .child(ui_cell(used_inside_text(machine.usage), columns[5].width_px))
        .child(ui_cell(machine.ipv4.value_or(""), columns[6].width_px))
        .on_click([handle, name = machine.name] { on_machine_row_click(handle, name); });
    return row;
}

} // namespace karv::gui
