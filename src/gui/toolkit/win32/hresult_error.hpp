#pragma once
// Errors of the COM-based Windows APIs (Direct2D, DirectWrite, the shell's dialogs).

#include "core/error.hpp"

#include <windows.h>

#include <string_view>

namespace karv::gui::win32 {

// "<what>: <system message> (HRESULT 0x...)".
Error hresult_error(HRESULT hr, std::string_view what);

} // namespace karv::gui::win32
