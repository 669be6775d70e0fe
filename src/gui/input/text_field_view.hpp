#pragma once
// How a text field looks: a bordered box, blue while it holds the keyboard focus, showing its
// text (bullets when masked) or its placeholder, with a caret at the insertion point while
// focused. The element is tied to the field's focus handle, so a press on it focuses the field.

#include "gui/input/text_field.hpp"
#include "gui/toolkit/element.hpp"

namespace karv::gui {

// `on_key` receives the keys that reach the field while it holds the focus.
Element text_field_element(const TextField& field, KeyHandler on_key);

} // namespace karv::gui
