#pragma once
// Why a path argument may hold a double quote the user never meant: the C runtime of Windows
// reads a backslash right before a double quote as an escaped quote, so the argument
// "C:\WSL Disks\" arrives as C:\WSL Disks" — and no Windows path can hold that quote.

#include "cli/command.hpp"
#include "core/error.hpp"

#include <string>

namespace karv::cli {

// The words to add to the error when it is about a path argument of the command that ends in
// a double quote (it names the path, or it is the export's failure to write its file: "export
// failed" or "export produced no data"); empty otherwise.
std::string trailing_quote_hint(const Command& command, const Error& error);

} // namespace karv::cli
