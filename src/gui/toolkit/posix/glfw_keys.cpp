/*
 * Names a key in three steps: function keys by arithmetic on the key code, keys that print nothing
 * from a fixed table, and the rest by asking GLFW what the current layout prints on them. An empty
 * string means no name was found, and the window's key callback then drops the press.
 */
#include "gui/toolkit/posix/glfw_keys.hpp"

#include <GLFW/glfw3.h>

#include <cctype>

namespace karv::gui::posix {

std::string glfw_key_name(int key, int scancode) {
    // GLFW numbers F1 to F25 in a row, so F5 is F1 + 4 and gives 4 + 1, "f5".
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25)
        return "f" + std::to_string(key - GLFW_KEY_F1 + 1);
    switch (key) {
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
        return "enter";
    case GLFW_KEY_BACKSPACE:
        return "backspace";
    case GLFW_KEY_DELETE:
        return "delete";
    case GLFW_KEY_LEFT:
        return "left";
    case GLFW_KEY_RIGHT:
        return "right";
    case GLFW_KEY_UP:
        return "up";
    case GLFW_KEY_DOWN:
        return "down";
    case GLFW_KEY_HOME:
        return "home";
    case GLFW_KEY_END:
        return "end";
    case GLFW_KEY_PAGE_UP:
        return "pageup";
    case GLFW_KEY_PAGE_DOWN:
        return "pagedown";
    case GLFW_KEY_INSERT:
        return "insert";
    case GLFW_KEY_TAB:
        return "tab";
    case GLFW_KEY_ESCAPE:
        return "escape";
    case GLFW_KEY_SPACE:
        return "space";
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT:
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL:
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT:
    case GLFW_KEY_LEFT_SUPER:
    case GLFW_KEY_RIGHT_SUPER:
    case GLFW_KEY_CAPS_LOCK:
    case GLFW_KEY_NUM_LOCK:
    case GLFW_KEY_SCROLL_LOCK:
    case GLFW_KEY_MENU:
    case GLFW_KEY_UNKNOWN:
        // Leaving here keeps an unknown key from being looked up below by its scancode.
        return {};
    default:
        break;
    }
    // Printable keys by the keyboard layout's name for them, unshifted.
    if (const char* name = glfwGetKeyName(key, scancode)) {
        // A copy, since GLFW owns the string. The cast to unsigned char matters for UTF-8 bytes
        // above 127, which tolower must not get as negative numbers.
        std::string text = name;
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    return {};
}

} // namespace karv::gui::posix
