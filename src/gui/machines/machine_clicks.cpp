/*
 * Carries out the clicks on a machine's controls. Depending on the control, a click submits a job
 * at once, runs an open action on the spot, puts up a dialog, or changes the selection. Deleting,
 * compacting and making sparse take the dialog way: the finished job is stored in the question and
 * is not dispatched here. The handlers that change the view directly end by asking for a redraw,
 * since the new state shows only in the next frame.
 */
#include "gui/app/karv.hpp"
#include "gui/machines/machine_actions.hpp"
#include "gui/ui/blocks.hpp"

#include <fmt/format.h>

namespace karv::gui {

// This and the next four are plain functions of one shape, so that a button can carry any of them
// as a JobConstructor pointer.
Job start_job(std::string name) {
    return Job{Job::Start{std::move(name)}};
}
Job stop_job(std::string name) {
    return Job{Job::Stop{std::move(name)}};
}
Job read_details_job(std::string name) {
    return Job{Job::ReadDetails{std::move(name)}};
}
Job set_default_job(std::string name) {
    return Job{Job::SetDefault{std::move(name)}};
}
Job read_wsl_conf_job(std::string name) {
    return Job{Job::ReadWslConf{std::move(name)}};
}

Element machine_job_button(const std::weak_ptr<Karv>& handle, std::string id, std::string label,
                           std::string name, JobConstructor make_job) {
    Element button = ui_button(std::move(id), std::move(label));
    // The closure runs long after this call has returned, so it owns its copy of the name. The
    // handle stays weak so that a drawn button does not keep the view alive.
    button.on_click([handle, name = std::move(name), make_job] {
        on_machine_job_click(handle, name, make_job);
    });
    return button;
}

Element machine_open_button(const std::weak_ptr<Karv>& handle, std::string id, std::string label,
                            std::string name, OpenAction open) {
    Element button = ui_button(std::move(id), std::move(label));
    button.on_click(
        [handle, name = std::move(name), open] { on_machine_open_click(handle, name, open); });
    return button;
}

void on_machine_job_click(const std::weak_ptr<Karv>& handle, const std::string& name,
                          JobConstructor make_job) {
    auto karv = handle.lock();
    if (!karv)
        return;
    // make_job takes its string by value, so the closure's name is still whole for a second click.
    karv->dispatch_job(make_job(name));
    karv->host().request_redraw();
}

// Runs on the UI thread: the window waits for the registration check. A failure is only
// logged; the status line and the dialog stay as they are.
void on_machine_open_click(const std::weak_ptr<Karv>& handle, const std::string& name,
                           OpenAction open) {
    auto karv = handle.lock();
    if (!karv)
        return;
    // Only a failure leaves a line in the log; the redraw below is asked for either way.
    if (auto opened = open(name); !opened)
        karv->append_log(fmt::format("error: {}", opened.error().text()), false);
    karv->host().request_redraw();
}

namespace {

// A question whose "Yes" submits the job; it replaces any open dialog and leaves the prompt
// input as it is.
void confirm(const std::weak_ptr<Karv>& handle, std::string message, Job job) {
    auto karv = handle.lock();
    if (!karv)
        return;
    // Overwriting the dialog also drops a question that was still open, together with its
    // unsubmitted job.
    karv->dialog = ModalState{ModalState::Confirm{std::move(message), std::move(job)}};
    karv->host().request_redraw();
}

} // namespace

// The question and the job are built from the same name, so the answer applies to the machine
// named in the text even if the selection changes meanwhile.
void on_delete_click(const std::weak_ptr<Karv>& handle, const std::string& name) {
    confirm(handle,
            fmt::format("Delete {}?\n\nThe disk and everything in it goes. There is no recycle "
                        "bin for this.",
                        name),
            Job{Job::Delete{name}});
}

void on_clone_machine_click(const std::weak_ptr<Karv>& handle, const std::string& name) {
    // Proposes a name along with the dialog: "dev" gives "dev-copy". This goes through open_modal
    // and not confirm, because confirm sets no prompt input.
    if (auto karv = handle.lock())
        karv->open_modal(name + "-copy", ModalState{ModalState::Clone{name}});
}

// The question speaks of every machine because the effect reaches beyond the one that was clicked.
void on_compact_click(const std::weak_ptr<Karv>& handle, const std::string& name) {
    confirm(handle,
            fmt::format("Compact {}'s disk?\n\nEvery machine is stopped first — the disk stays "
                        "attached to the virtual machine they share until it stops — and "
                        "Windows asks for administrator permission.",
                        name),
            Job{Job::Compact{name}});
}

void on_make_sparse_click(const std::weak_ptr<Karv>& handle, const std::string& name) {
    confirm(handle,
            fmt::format("Make {}'s disk sparse?\n\nIt will give space back when files are "
                        "deleted inside it. WSL shuts every machine down to do this, and calls "
                        "the conversion unsafe.",
                        name),
            Job{Job::MakeSparse{name, true}});
}

void on_machine_row_click(const std::weak_ptr<Karv>& handle, const std::string& name) {
    auto karv = handle.lock();
    if (!karv)
        return;
    // Stores the name and not a row number; the page finds the row again by comparing names when
    // it draws.
    karv->selected_machine = name;
    karv->host().request_redraw();
}

} // namespace karv::gui
