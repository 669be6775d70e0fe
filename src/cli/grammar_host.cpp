#include "cli/grammar.hpp"

namespace karv::cli {

namespace {

ArgSpec positional(std::string id, std::string value_name, std::string help = {},
                   bool required = true) {
    return {.id = std::move(id),
            .positional = true,
            .value_name = std::move(value_name),
            .help = std::move(help),
            .required = required};
}

ArgSpec option(std::string id, std::string value_name, std::string help = {},
               ValueType type = ValueType::Text) {
    std::string long_name = id;
    return {.id = std::move(id),
            .long_name = std::move(long_name),
            .value_name = std::move(value_name),
            .help = std::move(help),
            .type = type};
}

constexpr const char* kRepairAbout =
    "Re-point karv's forwards at the distributions' current addresses";

CommandSpec forward_command() {
    return {.name = "forward",
            .about = "Publish a distribution's ports",
            .subcommands = {
                {.name = "list", .about = "Every port forwarding rule on this machine"},
                {.name = "add",
                 .about = "Publish a port of a running distribution",
                 .args = {positional("name", "NAME"),
                          positional("port", "PORT", "Port to publish on this machine"),
                          option("inside", "INSIDE", "Port inside it")}},
                {.name = "remove",
                 .about = "Remove a port forwarding rule",
                 .args = {positional("port", "PORT", "The published port to withdraw")}},
                {.name = "repair",
                 .about = kRepairAbout,
                 .long_about = std::string(kRepairAbout) +
                               ".\n\nWSL gives a distribution a new address every time the "
                               "virtual machine restarts, which is what breaks a forward that "
                               "worked yesterday."},
            }};
}

CommandSpec usb_command() {
    return {.name = "usb",
            .about = "Hand USB devices to a distribution",
            .subcommands = {
                {.name = "list", .about = "Every USB device usbipd knows about"},
                {.name = "attach",
                 .about = "Give a USB device to a distribution",
                 .args = {positional("busid", "BUSID", "Bus id from `karv usb list`"),
                          {.id = "distribution",
                           .short_name = 'd',
                           .long_name = "distribution",
                           .value_name = "DISTRIBUTION"}}},
                {.name = "detach",
                 .about = "Take a USB device back from WSL",
                 .args = {positional("busid", "BUSID", "Bus id to take back")}},
            }};
}

} // namespace

std::vector<CommandSpec> task_subcommands() {
    return {
        {.name = "list", .about = "Every task karv has scheduled"},
        {.name = "add",
         .about = "Schedule a command to run inside a distribution",
         .args = {positional("label", "LABEL", "A name for the task"), positional("name", "NAME"),
                  positional("command", "COMMAND", "The command to run inside it"),
                  option("schedule", "SCHEDULE"), option("at", "AT", "Start time, HH:MM"),
                  option("every", "EVERY", "schtasks /MO modifier")}},
        {.name = "remove",
         .about = "Delete a scheduled task",
         .args = {positional("label", "LABEL", "The task to delete")}},
        {.name = "run",
         .about = "Run a scheduled task immediately",
         .args = {positional("label", "LABEL", "The task to run now")}},
    };
}

std::vector<CommandSpec> host_subcommands() {
    return {
        {.name = "open",
         .about = "Open a distribution's files in Explorer",
         .args = {positional("name", "NAME"),
                  positional("path", "PATH", "Path inside the distribution", false)}},
        {.name = "terminal",
         .about = "Open a terminal window inside a distribution",
         .args = {positional("name", "NAME")}},
        {.name = "code",
         .about = "Open a distribution in VS Code, over Remote-WSL",
         .args = {positional("name", "NAME")}},
        {.name = "vm",
         .about = "Show or change the settings every distribution shares (.wslconfig)",
         .args = {option("memory", "MEMORY", "e.g. 8GB"),
                  option("processors", "PROCESSORS", {}, ValueType::U32),
                  option("networking", "NETWORKING", "nat or mirrored")}},
        forward_command(),
        usb_command(),
        {.name = "task",
         .about = "Run commands in a distribution on a schedule",
         .subcommands = task_subcommands()},
        {.name = "gui", .about = "Open the karv window"},
    };
}

} // namespace karv::cli
