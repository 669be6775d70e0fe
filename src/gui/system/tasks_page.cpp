// The Tasks page: the program's scheduled tasks, scheduling a daily command inside the target
// machine, running the selected task at once and deleting it after a confirmation.

#include "gui/pages.hpp"
#include "gui/system/page_parts.hpp"
#include "gui/system/system_layout.hpp"
#include "gui/ui/blocks.hpp"

#include <fmt/format.h>

namespace karv::gui {

namespace {

// The dialog's first step asks for the name; it takes the target machine when confirmed.
ClickHandler on_schedule_click(const std::weak_ptr<Karv>& handle) {
    return dialog_click(
        handle, [](Karv& karv) { karv.open_modal("", ModalState{ModalState::TaskName{}}); });
}

// The handler owns the name it was built with, so a click runs the task that was selected when the
// toolbar was drawn, even if the selection has changed since. The name is copied into the job, not
// moved, which keeps the handler usable for further clicks.
ClickHandler on_run_task_now_click(const std::weak_ptr<Karv>& handle, std::string name) {
    return view_click(handle, [name = std::move(name)](Karv& karv) {
        karv.dispatch_job(Job{Job::RunTask{name}});
    });
}

// Nothing runs until the user answers "Yes"; the confirmation replaces any open dialog.
ClickHandler on_delete_task_click(const std::weak_ptr<Karv>& handle, std::string name) {
    return view_click(handle, [name = std::move(name)](Karv& karv) {
        // The question and the job are built from the same captured name, so the task the user
        // reads about is the one the job deletes. For a task called backup the question is "Delete
        // the task backup?".
        karv.dialog = ModalState{ModalState::Confirm{fmt::format("Delete the task {}?", name),
                                                     Job{Job::DeleteTask{name}}}};
    });
}

ClickHandler on_task_row_click(const std::weak_ptr<Karv>& handle, std::string name) {
    return view_click(handle, [name = std::move(name)](Karv& karv) { karv.selected_task = name; });
}

Element toolbar(const Karv& view, const std::weak_ptr<Karv>& handle) {
    // An optional left empty stands for an action that cannot be started now. Scheduling needs a
    // target machine, while running and deleting need a selected task, so either group can be
    // available without the other.
    std::optional<ClickHandler> schedule, run_now, remove;
    if (target_machine(view))
        schedule = on_schedule_click(handle);
    if (view.selected_task) {
        run_now = on_run_task_now_click(handle, *view.selected_task);
        remove = on_delete_task_click(handle, *view.selected_task);
    }
    return ui_toolbar()
        .child(action_button("schedule", "Schedule a command", std::move(schedule)))
        .child(action_button("run-now", "Run now", std::move(run_now)))
        .child(danger_button("drop-task", "Delete", std::move(remove)))
        .child(toolbar_spacer())
        .child(refresh_button("task-refresh", handle));
}

Element task_row(const ScheduledTask& task, const Karv& view, const std::weak_ptr<Karv>& handle) {
    // An unset selection equals no name, so no row is marked then. The cell widths repeat those of
    // the header in body() and must change together with them, or the columns no longer line up.
    return ui_table_row("task-" + task.name, view.selected_task == task.name)
        .on_click(on_task_row_click(handle, task.name))
        .child(ui_cell(task.name, 160))
        .child(ui_cell(task.schedule, 100))
        .child(ui_cell(task.next_run, 170))
        .child(ui_cell(task.status, 90));
}

Element body(const Karv& view, const std::weak_ptr<Karv>& handle) {
    Element body = div().flex_col();
    // The read state goes along with the text because an empty list alone does not tell whether a
    // read has ended.
    if (view.tasks.empty())
        return body.child(empty_list_body(view.tasks_read, "No scheduled tasks."));
    body.child(
        ui_table_header({{"Task", 160}, {"Schedule", 100}, {"Next run", 170}, {"Status", 90}}));
    for (const auto& task : view.tasks)
        body.child(task_row(task, view, handle));
    return body;
}

} // namespace

Element render_tasks_page(const Karv& view, const std::weak_ptr<Karv>& handle) {
    return page_layout(
        toolbar(view, handle),
        ui_hint("Windows starts these, so they run even though the distribution is stopped."),
        body(view, handle));
}

} // namespace karv::gui
