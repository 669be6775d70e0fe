#pragma once
// Windows virtual keys named as key bindings write them ("q", "f5", "enter", "-", "+").

#include <string>

namespace karv::gui::win32 {

// The name of virtual key `vk`, or empty for keys that are not bound by name (the modifier
// keys themselves, unknown keys). `shifted_char` is the character the key types with Shift
// (and nothing else) held, or 0: for punctuation with Shift held it is the name ("+" for
// Shift and the "=" key), as the binding "ctrl-+" writes it.
std::string key_name(unsigned vk, bool shift, wchar_t unshifted_char, wchar_t shifted_char);

} // namespace karv::gui::win32
