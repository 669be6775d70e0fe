/*
 * Turns the dialog's OK and Cancel into changes of the root view. on_modal_submit copies the open
 * dialog, trims the typed text and lets outcome_of pick a result by the dialog's kind: a job is
 * dispatched and the dialog closed, a next step replaces the dialog, and an empty result changes
 * nothing. Scheduling a task passes through TaskName, TaskCommand and TaskTime, each carrying the
 * earlier answers along, so that only the last one yields a job.
 */
#include "gui/app/karv.hpp"
#include "gui/modal/modal.hpp"
#include "gui/modal/modal_text.hpp"

namespace karv::gui {

namespace {

// Joins the call operators of several lambdas into one overload set for std::visit. No arm is
// generic, so a dialog kind added without an arm of its own does not compile.
template <class... Fs> struct Arms : Fs... { using Fs::operator()...; };
template <class... Fs> Arms(Fs...) -> Arms<Fs...>;

// What OK does: a job to send (the dialog then closes), the next step of scheduling a task (the
// input text it opens with, and the step), or nothing at all.
struct NextStep {
    std::string input;
    ModalState step;
};
using Outcome = std::variant<std::monostate, Job, NextStep>;

Outcome outcome_of(const Karv& karv, const ModalState& dialog, const std::string& input) {
    using M = ModalState;
    using J = Job;
    const bool empty = input.empty();
    return std::visit(
        Arms{
            [&](const M::NewMachine&) -> Outcome {
                if (empty)
                    return {};
                return Job{J::Create{input}};
            },
            [&](const M::Clone& m) -> Outcome {
                if (empty)
                    return {};
                return Job{J::Clone{m.source, input}};
            },
            [&](const M::Restore& m) -> Outcome {
                if (empty)
                    return {};
                return Job{J::Restore{input, m.file}};
            },
            [&](const M::PublishPort& m) -> Outcome {
                if (empty)
                    return {};
                return Job{J::PublishPort{m.distro, input}};
            },
            [&](const M::Mount& m) -> Outcome {
                // Empty input is an answer here, not a refusal: parse_partition then gives no
                // number, which stands for the whole disk.
                return Job{J::MountDisk{m.device_id, parse_partition(input)}};
            },
            [&](const M::TaskName&) -> Outcome {
                // The target is looked up at this step only and travels on in the dialog state;
                // the later steps use that stored machine.
                auto target = target_machine(karv);
                if (empty || !target)
                    return {};
                return NextStep{"apt update", ModalState{M::TaskCommand{input, *target}}};
            },
            [&](const M::TaskCommand& m) -> Outcome {
                if (empty)
                    return {};
                return NextStep{"09:00", ModalState{M::TaskTime{m.name, m.distro, input}}};
            },
            [&](const M::TaskTime& m) -> Outcome {
                // An empty time does not hold the dialog open: the job goes out with no start
                // time.
                std::optional<std::string> start;
                if (!empty)
                    start = input;
                return Job{J::ScheduleTask{m.name, m.distro, m.command, start}};
            },
            [&](const M::WslConf& m) -> Outcome {
                // The text comes from the editor field, untrimmed, and an empty one is sent as
                // well.
                return Job{J::WriteWslConf{m.distro, karv.conf_editor.text()}};
            },
            [&](const M::Details&) -> Outcome { return {}; },
            [&](const M::Confirm& m) -> Outcome { return m.job; },
            [&](const M::Notice&) -> Outcome { return {}; },
        },
        dialog.value);
}

} // namespace

void on_modal_submit(const std::weak_ptr<Karv>& handle) {
    auto karv = handle.lock();
    if (!karv || !karv->dialog)
        return;
    // A copy, since the view's own dialog is reset or replaced below.
    const ModalState dialog = *karv->dialog;
    Outcome outcome = outcome_of(*karv, dialog, prompt_input(karv->modal_input.text()));
    if (auto* job = std::get_if<Job>(&outcome)) {
        // The job goes out before the dialog closes.
        karv->dispatch_job(std::move(*job));
        karv->dialog.reset();
        karv->host().request_redraw();
    } else if (auto* next = std::get_if<NextStep>(&outcome)) {
        // No redraw is requested here because open_modal asks for it.
        karv->open_modal(std::move(next->input), std::move(next->step));
    }
}

void on_modal_cancel(const std::weak_ptr<Karv>& handle) {
    auto karv = handle.lock();
    if (!karv)
        return;
    karv->dialog.reset();
    karv->host().request_redraw();
}

} // namespace karv::gui
