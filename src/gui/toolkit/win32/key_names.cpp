/*
 * Names a virtual key by trying the most fixed source first: a table of named keys, then names
 * computed for function keys, digits and letters, and last the characters the caller read from the
 * keyboard layout. The first match wins, so Shift matters only to keys that reach the last step.
 */
#include "gui/toolkit/win32/key_names.hpp"

#include "core/platform/win32/text.hpp"

#include <windows.h>

#include <cwctype>

namespace karv::gui::win32 {

namespace {

// Null sends key_name on to its computed names. The keypad's operators are listed here, so they
// keep their names on every layout.
const char* named_key(unsigned vk) {
    switch (vk) {
    case VK_RETURN:
        return "enter";
    case VK_BACK:
        return "backspace";
    case VK_TAB:
        return "tab";
    case VK_ESCAPE:
        return "escape";
    case VK_SPACE:
        return "space";
    case VK_LEFT:
        return "left";
    case VK_RIGHT:
        return "right";
    case VK_UP:
        return "up";
    case VK_DOWN:
        return "down";
    case VK_HOME:
        return "home";
    case VK_END:
        return "end";
    case VK_PRIOR:
        return "pageup";
    case VK_NEXT:
        return "pagedown";
    case VK_INSERT:
        return "insert";
    case VK_DELETE:
        return "delete";
    case VK_ADD:
        return "+";
    case VK_SUBTRACT:
        return "-";
    case VK_MULTIPLY:
        return "*";
    case VK_DIVIDE:
        return "/";
    case VK_DECIMAL:
        return ".";
    default:
        return nullptr;
    }
}

std::string lower_utf8(wchar_t c) {
    wchar_t lower = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return platform::win32::narrow(std::wstring_view(&lower, 1));
}

} // namespace

std::string key_name(unsigned vk, bool shift, wchar_t unshifted_char, wchar_t shifted_char) {
    if (const char* name = named_key(vk))
        return name;
    // VK_F5 is VK_F1 + 4, which gives "f5".
    if (vk >= VK_F1 && vk <= VK_F24)
        return "f" + std::to_string(vk - VK_F1 + 1);
    // Keypad digits share the names of the main row: VK_NUMPAD7 gives "7".
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return std::string(1, static_cast<char>('0' + (vk - VK_NUMPAD0)));
    if (vk >= 'A' && vk <= 'Z')
        return std::string(1, static_cast<char>('a' + (vk - 'A')));
    // These virtual keys equal the ASCII codes of the digits. Shift is not looked at, so Shift and
    // 1 is still "1".
    if (vk >= '0' && vk <= '9')
        return std::string(1, static_cast<char>(vk));
    // Punctuation: whatever the keyboard layout puts on the key.
    if (shift && shifted_char >= 0x20)
        return lower_utf8(shifted_char);
    // Also reached with Shift held when the shifted character is 0 or a control character.
    if (unshifted_char >= 0x20)
        return lower_utf8(unshifted_char);
    return {};
}

} // namespace karv::gui::win32
