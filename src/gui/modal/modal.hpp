#pragma once
// The one dialog over the window: drawn from the root view's `dialog` on every redraw, its OK
// button turning the input into a job (or the next step of scheduling a task), its Cancel or
// Close button and the dimmed layer around it closing it.

#include "gui/toolkit/element.hpp"

#include <memory>
#include <string>
#include <vector>

namespace karv::gui {

class Karv;

// Nothing without a dialog; else the one layer that covers the window and holds the dialog.
std::vector<Element> render_modal(const Karv& view, const std::weak_ptr<Karv>& handle);

// A prompt's text above the dialog's input.
Element modal_prompt_row(const Karv& view, const std::weak_ptr<Karv>& handle, std::string prompt);
// A text one line per row, split only at line feeds.
Element modal_message_lines(const std::string& text);
// One label and value of the details list.
Element modal_row_element(std::string label, std::string value);

// "modal-ok": acts on the input as the dialog's kind says; an input the dialog cannot use
// leaves it open as it is.
void on_modal_submit(const std::weak_ptr<Karv>& handle);
// "modal-cancel" and "modal-scrim": closes the dialog, nothing sent.
void on_modal_cancel(const std::weak_ptr<Karv>& handle);

} // namespace karv::gui
