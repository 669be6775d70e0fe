/*
 * Builds a whole element tree from a SampleState on each call and keeps nothing between calls. The
 * click handlers in the tree hold a reference to that state, so the state must outlive the tree. A
 * click travels back through the state's callback as an element id; apart from the selected tab,
 * the view changes nothing itself. Closing the dialog, changing the zoom and asking for a redraw
 * are therefore left to the program that owns the state.
 */
#pragma once
// A sample window for the smoke program and the frame benchmark: a header, tabs, a table with a
// selected and a cut row, a dark log panel, a status bar and a dialog with shadows, drawn with
// the shared building blocks.

#include "gui/toolkit/element.hpp"
#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

#include <functional>
#include <string>
#include <vector>

namespace karv::gui::sample {

struct SampleState {
    // Index into the tab names, 0 to 5. It only moves the highlight, since the table below is the
    // same for every page; a value outside the range highlights no tab.
    int page = 0;
    // Scales the root's text size of 14 pixels, so 1.5 gives 21. The zoom buttons only report
    // their click and leave this value alone.
    float zoom = 1.0f;
    bool dialog = true;
    // Grows without a limit here; the view draws just its tail.
    std::vector<std::string> log;
    // Looked up when the click happens, so it may be set after the view has been built. While it
    // is empty, clicks are dropped.
    std::function<void(std::string)> clicked; // reports a click by element id
};

inline Element sample_view(SampleState& state) {
    // Makes a click handler for one id. The handler copies the id but refers to the state itself,
    // not to this local lambda, so it stays valid after sample_view returns.
    auto report = [&state](std::string id) {
        return [&state, id] {
            if (state.clicked)
                state.clicked(id);
        };
    };
    Element root = div()
                       .size_full()
                       .bg(palette::light_background)
                       .text_color(palette::text)
                       .text_size(px(14 * state.zoom));
    Element header = div()
                         .flex_row()
                         .items_center()
                         .gap(rem(0.5))
                         .padding_y(rem(0.25))
                         .padding_x(rem(0.5))
                         .border_bottom(1)
                         .border_color(palette::border);
    header.child(ui_button("menu-new", "New machine").on_click(report("menu-new")))
        .child(ui_button("menu-refresh", "Refresh").on_click(report("menu-refresh")))
        .child(ui_button_disabled("menu-shutdown", "Shut down WSL"))
        .child(div().grow())
        .child(ui_button("zoom-out", "A-").on_click(report("zoom-out")))
        .child(ui_button("zoom-in", "A+").on_click(report("zoom-in")));
    root.child(header);

    Element tabs = div().flex_row().gap(rem(0.25)).padding_top(rem(0.5)).padding_x(rem(0.5));
    // Each name serves as both caption and element id, and gui_smoke looks up "Network" by it. The
    // loop bound below must match the number of names.
    const char* names[] = {"Machines", "Network", "USB", "Tasks", "Disks", "Settings"};
    for (int i = 0; i < 6; ++i) {
        Element tab = div()
                          .id(names[i])
                          .padding_x(rem(0.75))
                          .padding_y(rem(0.25))
                          .rounded_top(rem(0.375))
                          .cursor_pointer()
                          .child(names[i]);
        if (i == state.page)
            tab.bg(palette::white)
                .text_color(palette::text)
                .border_top(2)
                .border_color(palette::accent);
        else
            tab.text_color(palette::muted_text);
        // The page is set before the report, so a callback that redraws at once already sees the
        // new tab. The handler takes its own copies of the index, the name and the report lambda.
        tab.on_click([&state, i, report, name = std::string(names[i])] {
            state.page = i;
            report(name)();
        });
        tabs.child(tab);
    }
    root.child(tabs);

    Element body = div().grow().overflow_hidden();
    // The column widths are repeated by hand in the cells of each row below; change both together
    // or the columns no longer line up.
    body.child(ui_table_header({{"Name", 150}, {"State", 90}, {"Version", 70}, {"Disk", 300}}));
    const char* machines[] = {"alpha", "a-machine-with-a-rather-long-name", "debian-testing",
                              "ubuntu-24.04"};
    for (int i = 0; i < 4; ++i) {
        // The first row is the selected one. The "machine-" prefix goes into the id alone, while
        // the cell shows the bare name.
        Element row = ui_table_row(std::string("machine-") + machines[i], i == 0)
                          .on_click(report(std::string("machine-") + machines[i]));
        // Even rows read "Running" in green and odd rows "Stopped". The second name is long for
        // its 150-wide cell, which makes it the row that shows cutting.
        row.child(ui_cell(machines[i], 150))
            .child(ui_cell(i % 2 ? "Stopped" : "Running", 90)
                       .text_color(i % 2 ? palette::text : rgb(21, 128, 61)))
            .child(ui_cell("2", 70))
            .child(ui_cell("C:\\Users\\someone\\AppData\\Local\\karv\\machines\\disk.vhdx", 300));
        body.child(row);
    }
    // The escapes are UTF-8 bytes for characters outside ASCII. The space after each group also
    // ends the last hex escape, which would otherwise swallow a following letter such as the "b"
    // of "bullets".
    body.child(ui_hint("Select a machine to act on it. Sizes \xE2\x80\x94 bullets \xE2\x80\xA2 "
                       "and the replacement \xEF\xBF\xBD show."));
    // The buttons in this toolbar have no click handlers, so unlike those in the header they
    // report nothing.
    root.child(div()
                   .grow()
                   .overflow_hidden()
                   .bg(palette::white)
                   .child(div()
                              .flex_col()
                              .size_full()
                              .child(ui_toolbar()
                                         .child(ui_button("new", "New"))
                                         .child(ui_button("delete", "Delete")
                                                    .text_color(palette::danger_text))
                                         .child(div().grow())
                                         .child(ui_button("refresh", "Refresh")))
                              .child(body)));

    Element log = font_monospace(div()
                                     .height(px(160))
                                     .padding(rem(0.5))
                                     .bg(rgb(28, 28, 31))
                                     .text_color(rgb(212, 212, 216))
                                     .text_size(rem(0.875))
                                     .overflow_hidden()
                                     .justify_end());
    // Starts at the last 40 lines, so a frame's cost does not grow with the log: 2000 lines start
    // at index 1960, 45 at index 5. The size test keeps the unsigned subtraction from wrapping for
    // shorter logs.
    std::size_t first = state.log.size() > 40 ? state.log.size() - 40 : 0;
    for (std::size_t i = first; i < state.log.size(); ++i)
        log.child(text(state.log[i]));
    root.child(log);
    root.child(div()
                   .flex_row()
                   .items_center()
                   .padding_y(rem(0.25))
                   .padding_x(rem(0.75))
                   .border_top(1)
                   .border_color(palette::border)
                   .text_size(rem(0.875))
                   .text_color(palette::muted_text)
                   .child("Ready"));

    // Added after everything else, with the box inside the scrim. The ids share the "modal-"
    // prefix because gui_smoke closes the dialog on any id that starts with it, the scrim's
    // included.
    if (state.dialog) {
        Element box = ui_dialog_box();
        box.child(div().bold().child("karv"))
            .child(div().max_width(px(460)).child(
                "Stop every distribution and the virtual machine they share? Anything running "
                "inside them is lost."))
            .child(div()
                       .flex_row()
                       .justify_end()
                       .gap(rem(0.5))
                       .child(ui_button("modal-cancel", "Cancel").on_click(report("modal-cancel")))
                       .child(ui_button("modal-ok", "Yes")
                                  .border_color(palette::accent)
                                  .on_click(report("modal-ok"))));
        root.child(ui_dialog_scrim().on_click(report("modal-scrim")).child(box));
    }
    return root;
}

} // namespace karv::gui::sample
