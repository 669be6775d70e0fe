/*
 * Carries one parsed command line as plain values from the parser to `run`. A Cli holds one
 * Command, whose variant holds exactly one arm, and the type of that arm is the choice of
 * subcommand. The Forward, Usb and Task arms hold a second struct with a variant of its own, so
 * those subcommands are chosen in two steps. Nothing is checked here: ports, sizes and paths stay
 * as given, and the functions that the dispatch calls accept or refuse them. The defaulted
 * comparisons let two command lines be compared whole, arm and fields together.
 */
#pragma once
// The parsed command line: one variant per subcommand, in the order the help lists them.
// Field names are the ids of the arguments that fill them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace karv::cli {

// The nested subcommands of `forward`. Ports stay text; the dispatch turns them into numbers.
struct ForwardCommand {
    // Has no fields because the type alone selects the arm. It is the first alternative of the
    // variant, so a default-constructed ForwardCommand means List.
    struct List {
        bool operator==(const List&) const = default;
    };
    // `name` is the distribution, `port` the port to listen on and `inside` the port to connect
    // to. Without `inside`, forward_for_distribution gets an empty optional and settles the port
    // itself.
    struct Add {
        std::string name;
        std::string port;
        std::optional<std::string> inside;
        bool operator==(const Add&) const = default;
    };
    // The text goes through parse_port first, and a port it refuses ends the subcommand before any
    // rule or setting is touched.
    struct Remove {
        std::string port;
        bool operator==(const Remove&) const = default;
    };
    // Needs no arguments, since the forwards to repair come from the saved settings.
    struct Repair {
        bool operator==(const Repair&) const = default;
    };
    using Variant = std::variant<List, Add, Remove, Repair>;
    Variant value;
    bool operator==(const ForwardCommand&) const = default;
};

// The nested subcommands of `usb`.
struct UsbCommand {
    struct List {
        bool operator==(const List&) const = default;
    };
    // An empty `distribution` is handed on to usb_attach as it is; no default is filled in on the
    // way.
    struct Attach {
        std::string busid;
        std::optional<std::string> distribution;
        bool operator==(const Attach&) const = default;
    };
    struct Detach {
        std::string busid;
        bool operator==(const Detach&) const = default;
    };
    using Variant = std::variant<List, Attach, Detach>;
    Variant value;
    bool operator==(const UsbCommand&) const = default;
};

// The nested subcommands of `task`.
struct TaskCommand {
    struct List {
        bool operator==(const List&) const = default;
    };
    struct Add {
        std::string label;   // the task's name
        std::string name;    // the distribution
        std::string command; // the command line to run inside it
        // Stands when nothing overwrites it, so create_task gets a schedule even if only the three
        // texts above are set.
        std::string schedule = "DAILY";
        std::optional<std::string> at;
        std::optional<std::string> every;
        bool operator==(const Add&) const = default;
    };
    // Finds the task by the label given to Add, not by the distribution it runs in; Run does the
    // same.
    struct Remove {
        std::string label;
        bool operator==(const Remove&) const = default;
    };
    struct Run {
        std::string label;
        bool operator==(const Run&) const = default;
    };
    using Variant = std::variant<List, Add, Remove, Run>;
    Variant value;
    bool operator==(const TaskCommand&) const = default;
};

// A default-constructed Command holds Create with no names, which runs as a success that does
// nothing.
struct Command {
    struct Create {
        // Worked through in the order given, and a name given twice is handled twice. Start, Stop
        // and Delete treat their names the same way.
        std::vector<std::string> names;
        bool operator==(const Create&) const = default;
    };
    struct Start {
        std::vector<std::string> names;
        bool operator==(const Start&) const = default;
    };
    struct Stop {
        std::vector<std::string> names;
        bool operator==(const Stop&) const = default;
    };
    struct Delete {
        std::vector<std::string> names;
        bool operator==(const Delete&) const = default;
    };
    struct List {
        bool operator==(const List&) const = default;
    };
    struct Connect {
        std::string name;
        bool new_ = false; // `--new`: create the distribution first (`new` is a C++ keyword)
        bool operator==(const Connect&) const = default;
    };
    struct Info {
        std::string name;
        bool operator==(const Info&) const = default;
    };
    struct Export {
        std::string name;
        std::filesystem::path file;
        bool vhd = false;
        bool operator==(const Export&) const = default;
    };
    struct Restore {
        std::string name;
        std::filesystem::path file;
        bool operator==(const Restore&) const = default;
    };
    // Both fields are strings, so an initializer with the two swapped still compiles. The source
    // comes first, as in the call of clone_distribution.
    struct Clone {
        std::string source;
        std::string name;
        bool operator==(const Clone&) const = default;
    };
    struct Move {
        std::string name;
        std::filesystem::path directory;
        bool operator==(const Move&) const = default;
    };
    struct Compact {
        std::string name;
        bool operator==(const Compact&) const = default;
    };
    struct Sparse {
        std::string name;
        // The dispatch passes the opposite on: false, the default, calls set_sparse with true, and
        // `--off` style use with true calls it with false.
        bool off = false;
        bool operator==(const Sparse&) const = default;
    };
    struct Default {
        std::string name;
        bool operator==(const Default&) const = default;
    };
    struct Shutdown {
        bool operator==(const Shutdown&) const = default;
    };
    struct Open {
        std::string name;
        std::string path; // "" when not given
        bool operator==(const Open&) const = default;
    };
    struct Terminal {
        std::string name;
        bool operator==(const Terminal&) const = default;
    };
    struct Code {
        std::string name;
        bool operator==(const Code&) const = default;
    };
    struct Disks {
        bool operator==(const Disks&) const = default;
    };
    // There is no field for "this is a disk image": the dispatch works that out from the ending of
    // `target`.
    struct Mount {
        std::string target;
        // Optional, so that "no partition named" stays distinct from every number, 0 included.
        std::optional<std::uint32_t> partition;
        std::optional<std::string> filesystem; // typed as `--type` / `-t`
        std::optional<std::string> name;
        bool bare = false;
        bool operator==(const Mount&) const = default;
    };
    struct Unmount {
        std::optional<std::string> target; // none: every mounted disk
        bool operator==(const Unmount&) const = default;
    };
    // With all three empty the subcommand only prints the present configuration; a single value is
    // enough to make it an update.
    struct Vm {
        std::optional<std::string> memory;
        std::optional<std::uint32_t> processors;
        std::optional<std::string> networking;
        bool operator==(const Vm&) const = default;
    };
    struct Forward {
        ForwardCommand command;
        bool operator==(const Forward&) const = default;
    };
    struct Usb {
        UsbCommand command;
        bool operator==(const Usb&) const = default;
    };
    struct Task {
        TaskCommand command;
        bool operator==(const Task&) const = default;
    };
    struct Gui {
        bool operator==(const Gui&) const = default;
    };

    using Variant = std::variant<Create, Start, Stop, Delete, List, Connect, Info, Export, Restore,
                                 Clone, Move, Compact, Sparse, Default, Shutdown, Open, Terminal,
                                 Code, Disks, Mount, Unmount, Vm, Forward, Usb, Task, Gui>;
    // A new alternative compiles without any change to the dispatch, but `run` sends types it
    // doesn't list to run_host_command, whose generic arm answers with an error. It therefore
    // needs a branch in its group's function and, outside the host group, an entry in the lists of
    // `run`.
    Variant value;
    bool operator==(const Command&) const = default;
};

// The parsed command line.
struct Cli {
    Command command;
    bool operator==(const Cli&) const = default;
};

} // namespace karv::cli
