#include "cli/grammar.hpp"

namespace karv::cli {

namespace {

ArgSpec positional(std::string id, std::string value_name, ValueType type = ValueType::Text,
                   std::string help = {}) {
    return {.id = std::move(id),
            .positional = true,
            .value_name = std::move(value_name),
            .help = std::move(help),
            .type = type,
            .required = true};
}

ArgSpec flag(std::string id, std::string help) {
    std::string long_name = id;
    return {.id = std::move(id),
            .long_name = std::move(long_name),
            .help = std::move(help),
            .type = ValueType::Flag};
}

} // namespace

std::vector<CommandSpec> disk_subcommands() {
    ArgSpec unmount_target =
        positional("target", "TARGET", ValueType::Text, "What to unmount (default: all)");
    unmount_target.required = false;
    return {
        {.name = "export",
         .about = "Back a distribution up to a file",
         .args = {positional("name", "NAME"),
                  positional("file", "FILE", ValueType::Path, "Where to write the backup"),
                  flag("vhd", "Export a .vhdx, not a tarball")}},
        {.name = "restore",
         .about = "Create a distribution from a backup \u2014 under any name you like",
         .args = {positional("name", "NAME"),
                  positional("file", "FILE", ValueType::Path, "The backup to import")}},
        {.name = "clone",
         .about = "Copy a distribution to a new one",
         .args = {positional("source", "SOURCE", ValueType::Text, "The distribution to copy"),
                  positional("name", "NAME")}},
        {.name = "move",
         .about = "Move a distribution's disk to another directory or drive",
         .args = {positional("name", "NAME"), positional("directory", "DIRECTORY", ValueType::Path,
                                                         "Where the disk should live")}},
        {.name = "compact",
         .about = "Shrink a distribution's disk to what is used inside it",
         .args = {positional("name", "NAME")}},
        {.name = "sparse",
         .about = "Let a distribution's disk give space back when files are deleted",
         .args = {positional("name", "NAME"), flag("off", "Make the disk non-sparse again")}},
        {.name = "default",
         .about = "Make a distribution the default one",
         .args = {positional("name", "NAME")}},
        {.name = "shutdown", .about = "Stop every distribution and the virtual machine they share"},
        {.name = "disks", .about = "List the physical disks that can be mounted into WSL"},
        {.name = "mount",
         .about = "Mount a disk or a disk image into WSL",
         .args =
             {positional("target", "TARGET", ValueType::Text,
                         "A \\\\.\\PHYSICALDRIVE<n> or a .vhdx file"),
              {.id = "partition",
               .short_name = 'p',
               .long_name = "partition",
               .value_name = "PARTITION",
               .type = ValueType::U32},
              {.id = "filesystem",
               .short_name = 't',
               .long_name = "type",
               .value_name = "FILESYSTEM"},
              {.id = "name", .long_name = "name", .value_name = "NAME", .help = "Mount point name"},
              flag("bare", "Attach the device, mount nothing")}},
        {.name = "unmount", .about = "Unmount a disk from WSL", .args = {unmount_target}},
    };
}

} // namespace karv::cli
