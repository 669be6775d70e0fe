#pragma once
// The desktop window as the `gui` subcommand runs it.

#include "core/error.hpp"

namespace karv::gui {

inline constexpr const char* kWindowTitleTemplate = "karv {}";

// Opens the window, binds its keys and runs its loop on the calling thread until "ctrl-q" or the
// window is closed; the process then ends with status 0 without waiting for a job still running.
// Returns only when the window cannot be opened or its worker cannot be started, with the
// reason.
Status run_gui();

} // namespace karv::gui
