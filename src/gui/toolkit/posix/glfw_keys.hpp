#pragma once
// Key names as bindings write them, for GLFW's key codes.

#include <string>

namespace karv::gui::posix {

// The lower-case name of a GLFW key ("q", "f5", "enter", "-"); empty for keys that name
// nothing of their own (the modifier keys themselves).
std::string glfw_key_name(int key, int scancode);

} // namespace karv::gui::posix
