#pragma once
// The styled building blocks every page and dialog is drawn from. Each returns a fresh element;
// none keeps state. Blocks that set no text size of their own (button labels, notes, headings)
// follow the window's zoom; those at 0.875 rem keep their size.

#include "gui/toolkit/element.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace karv::gui {

// A live button: the caller attaches the click handler (and, for the danger variant, sets the
// label colour to palette::danger_text).
Element ui_button(std::string id, std::string label);
// The same box dimmed: no hover or pressed look, no handler, default cursor.
Element ui_button_disabled(std::string id, std::string label);
// A row of buttons that wraps onto further lines.
Element ui_toolbar();
// The hint line under a page's toolbar.
Element ui_hint(std::string text);

struct Column {
    std::string title;
    float width_px = 0;
};
Element ui_table_header(const std::vector<Column>& columns);
// A cell exactly `width_px` wide; text that does not fit ends with "…".
Element ui_cell(std::string text, float width_px);
Element ui_table_row(std::string id, bool selected);
// The most rows that can show in `height` px: a row is never shorter than its text size and
// padding, whatever the font's line height.
std::size_t ui_table_rows_within(float height);

// The empty state of a table.
Element ui_note(std::string text);
// A 150 px label in front of a form's field.
Element ui_form_label(std::string text);
// A section title.
Element ui_heading(std::string text);

// A dialog's white box with its border and shadows ("modal-box"): clicks inside it stop there.
Element ui_dialog_box();
// The dimmed layer over the whole window that centres a dialog box ("modal-scrim").
Element ui_dialog_scrim();

// The element with its text in the monospace family.
Element font_monospace(Element element);
// The element with its text cut to one line ending with "…".
Element text_ellipsis(Element element);

} // namespace karv::gui
