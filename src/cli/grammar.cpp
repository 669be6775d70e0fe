#include "cli/grammar.hpp"

#include <algorithm>

namespace karv::cli {

namespace {

// The 26 subcommands in the order the help lists them; the three groups' declarations
// interleave (open, terminal and code stand between shutdown and disks).
constexpr const char* kOrder[] = {
    "create", "start", "stop",    "delete", "list",    "connect",  "info", "export",   "restore",
    "clone",  "move",  "compact", "sparse", "default", "shutdown", "open", "terminal", "code",
    "disks",  "mount", "unmount", "vm",     "forward", "usb",      "task", "gui"};

CommandSpec build_grammar() {
    std::vector<CommandSpec> all;
    for (auto* group : {distro_subcommands, disk_subcommands, host_subcommands})
        for (auto& command : group())
            all.push_back(std::move(command));

    CommandSpec top{.name = kProgramName, .about = kProgramAbout};
    for (const char* name : kOrder) {
        auto found = std::find_if(all.begin(), all.end(),
                                  [&](const CommandSpec& c) { return c.name == name; });
        top.subcommands.push_back(std::move(*found));
    }
    return top;
}

} // namespace

const CommandSpec& cli_grammar() {
    static const CommandSpec grammar = build_grammar();
    return grammar;
}

} // namespace karv::cli
