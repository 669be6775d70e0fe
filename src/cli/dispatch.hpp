#pragma once
// The arms of `run`, one file per group of subcommands. Each runs exactly one subcommand and
// returns its outcome; core errors come back unchanged.

#include "cli/command.hpp"
#include "core/error.hpp"

#include <string_view>

namespace karv::cli {

// create, start, stop, delete, list, connect, info.
Status run_distro_command(const Command& command);
// export, restore, clone, move, compact, sparse, default, shutdown, disks, mount, unmount.
Status run_disk_command(const Command& command);
// open, terminal, code, vm, forward, usb, task, gui.
Status run_host_command(const Command& command);

// Runs the one subcommand of the parsed command line.
Status run(Cli cli);

// Standard output for what the command line prints itself (tables, messages of empty
// listings). A failed write is ignored: the line is lost and the command goes on.
void print_out(std::string_view text);
// The same for standard error.
void print_err(std::string_view text);

} // namespace karv::cli
