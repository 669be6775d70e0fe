#pragma once
// Reads of a distribution's /etc/wsl.conf for a form that writes the file back: a file that exists
// but cannot be had is an error here, never an empty document, since saving that would replace
// the user's file with nothing. Every read of the window whose failure it must see goes through
// this one place.

#include "core/config/ini.hpp"
#include "core/error.hpp"

#include <string_view>

namespace karv::gui {

// The distribution's /etc/wsl.conf: empty when there is none; an error when wsl.exe cannot run,
// the file cannot be read or the INI reader rejects it.
Result<IniDocument> read_wsl_conf_strict(std::string_view name);

} // namespace karv::gui
