/*
 * Builds the dialog's elements from the root view's state and wires its clicks to the handlers.
 * render_modal stacks a title, the content that dialog_content picks by the dialog's kind, and a
 * row of buttons in a box, and puts that box on the dimmed layer. Nothing is kept between redraws:
 * the typed text lives in the view's modal_input and conf_editor fields, which the submit handler
 * reads. The click handlers hold only the weak handle, so a drawn dialog does not keep the view
 * alive.
 */
#include "gui/app/field_view.hpp"
#include "gui/app/karv.hpp"
#include "gui/modal/modal.hpp"
#include "gui/modal/modal_text.hpp"
#include "gui/ui/blocks.hpp"
#include "gui/ui/palette.hpp"

#include <fmt/format.h>

namespace karv::gui {

namespace {

template <class... Fs> struct Arms : Fs... { using Fs::operator()...; };
template <class... Fs> Arms(Fs...) -> Arms<Fs...>;

// The editor is drawn from conf_editor, the same field whose text the WslConf job sends. The field
// itself refuses to shrink, so when height runs short it is this column that cuts it.
Element wsl_conf_editor(const Karv& view, const std::weak_ptr<Karv>& handle) {
    // The column gives up height before the buttons do: a long file is cut inside the box.
    return div()
        .flex_col()
        .gap(rem(0.5))
        .width(px(520))
        .overflow_hidden()
        .child(text("The change lands at the machine's next start, so it is stopped.")
                   .text_size(rem(0.875))
                   .text_color(palette::muted_text))
        .child(render_text_field(view, handle, &Karv::conf_editor).shrink(0));
}

Element details_list(const DistroDetails& details) {
    Element list = div().flex_col().gap(rem(0.25));
    // detail_rows returns a fresh vector that lives until the loop ends, so its strings can be
    // moved out.
    for (auto& row : detail_rows(details))
        list.child(modal_row_element(std::move(row.label), std::move(row.value)));
    return list;
}

// Picks the middle part of the dialog. The kinds fall into four shapes: a prompt with an input,
// the editor, the details list, and plain message lines. Only the prompts and the editor take
// input.
Element dialog_content(const Karv& view, const std::weak_ptr<Karv>& handle,
                       const ModalState& dialog) {
    using M = ModalState;
    // Captures by reference, which is fine because the visit below calls it before this function
    // returns.
    auto prompt = [&](std::string text) { return modal_prompt_row(view, handle, std::move(text)); };
    return std::visit(
        Arms{
            [&](const M::NewMachine&) { return prompt("Name for the new machine:"); },
            [&](const M::Clone& m) {
                return prompt(fmt::format("Name for the copy of {}:", m.source));
            },
            [&](const M::Restore& m) {
                // Only the file name is shown, without its folder, to keep the prompt short.
                return prompt(fmt::format("Name for the machine restored from {}:",
                                          path_label(m.file.filename())));
            },
            [&](const M::PublishPort& m) {
                return prompt(fmt::format("Publish which port of {}?", m.distro));
            },
            [&](const M::Mount& m) {
                return prompt(
                    fmt::format("Which partition of {}? (empty for the whole disk)", m.device_id));
            },
            [&](const M::TaskName&) { return prompt("A name for the task:"); },
            [&](const M::TaskCommand& m) {
                return prompt(fmt::format("Command to run inside {}:", m.distro));
            },
            [&](const M::TaskTime&) { return prompt("Start time (HH:MM), daily:"); },
            [&](const M::WslConf&) { return wsl_conf_editor(view, handle); },
            [&](const M::Details& m) { return details_list(m.details); },
            [&](const M::Confirm& m) { return modal_message_lines(m.message); },
            [&](const M::Notice& m) { return modal_message_lines(m.body); },
        },
        dialog.value);
}

// The OK label, or none for the dialogs that only show something.
std::optional<std::string> ok_label(const ModalState& dialog) {
    using M = ModalState;
    // The arms spell out their return type because a literal and nullopt would otherwise give
    // different types, which std::visit does not accept. The kinds without a label here, Details
    // and Notice, are those for which outcome_of has nothing to do.
    return std::visit(
        Arms{
            [](const M::NewMachine&) -> std::optional<std::string> { return "Create"; },
            [](const M::Clone&) -> std::optional<std::string> { return "Clone"; },
            [](const M::Restore&) -> std::optional<std::string> { return "Restore"; },
            [](const M::PublishPort&) -> std::optional<std::string> { return "Publish"; },
            [](const M::Mount&) -> std::optional<std::string> { return "Mount"; },
            [](const M::TaskName&) -> std::optional<std::string> { return "Next"; },
            [](const M::TaskCommand&) -> std::optional<std::string> { return "Next"; },
            [](const M::TaskTime&) -> std::optional<std::string> { return "Schedule"; },
            [](const M::WslConf&) -> std::optional<std::string> { return "Write"; },
            [](const M::Details&) -> std::optional<std::string> { return std::nullopt; },
            [](const M::Confirm&) -> std::optional<std::string> { return "Yes"; },
            [](const M::Notice&) -> std::optional<std::string> { return std::nullopt; },
        },
        dialog.value);
}

// The row does not shrink, so the buttons keep their height when the content is too tall for the
// box.
Element button_row(const ModalState& dialog, const std::weak_ptr<Karv>& handle) {
    // This one value decides both things: with a label the row is Cancel and OK, without one it is
    // a single Close.
    auto ok = ok_label(dialog);
    Element row = div().flex_row().justify_end().gap(rem(0.5)).shrink(0);
    row.child(ui_button("modal-cancel", ok ? "Cancel" : "Close").on_click([handle] {
        on_modal_cancel(handle);
    }));
    if (ok)
        row.child(ui_button("modal-ok", *ok).border_color(palette::accent).on_click([handle] {
            on_modal_submit(handle);
        }));
    return row;
}

} // namespace

// The prompt kinds share the one modal_input field, so its text has to be set whenever a prompt
// opens; open_modal takes that text as its first argument.
Element modal_prompt_row(const Karv& view, const std::weak_ptr<Karv>& handle, std::string prompt) {
    return div()
        .flex_col()
        .gap(rem(0.5))
        .width(px(380))
        .child(text(std::move(prompt)))
        .child(render_text_field(view, handle, &Karv::modal_input));
}

Element modal_message_lines(const std::string& message) {
    // The column is as narrow as its lines allow, up to 460 pixels; what still reaches past it is
    // clipped.
    Element column = div().flex_col().gap(rem(0.25)).max_width(px(460)).overflow_hidden();
    for (auto& line : message_lines(message))
        column.child(text(std::move(line)));
    return column;
}

Element modal_row_element(std::string label, std::string value) {
    // A value wider than the room left in the box (a long disk path) gives up width and ends
    // with "…" inside the box's padding; the label keeps its column. No clip: the painter keeps
    // the cut text inside its box, and a clip at the exact width of a text that fits would shave
    // the last pixel off a round letter.
    return div()
        .flex_row()
        .gap(rem(0.5))
        .child(ui_form_label(std::move(label)).shrink(0))
        .child(text_ellipsis(text(std::move(value)).min_width(px(0))));
}

// Returns a list so that having no dialog adds no layer at all, not even an empty one that could
// catch clicks.
std::vector<Element> render_modal(const Karv& view, const std::weak_ptr<Karv>& handle) {
    if (!view.dialog)
        return {};
    // The reference is used only while building; the handlers do not capture it, since the dialog
    // may be gone by the time they run.
    const ModalState& dialog = *view.dialog;
    // No taller than the window: what overflows is clipped.
    Element box = ui_dialog_box().max_height(percent(100)).overflow_hidden();
    // The title and the buttons are fixed in height, which leaves the content between them to give
    // way when the box reaches the window's height.
    box.child(text(dialog_title(dialog)).bold().shrink(0))
        .child(dialog_content(view, handle, dialog))
        .child(button_row(dialog, handle));
    Element scrim =
        ui_dialog_scrim().modal_layer().on_click([handle] { on_modal_cancel(handle); }).child(box);
    return {scrim};
}

} // namespace karv::gui
