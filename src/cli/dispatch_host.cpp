// The arms of the Windows-side and host subcommands: open, terminal, code, vm, forward, usb,
// task and gui.

#include "cli/dispatch.hpp"
#include "cli/table.hpp"
#include "core/config/wslconfig.hpp"
#include "core/network/forward.hpp"
#include "core/open/open.hpp"
#include "core/scheduler/tasks.hpp"
#include "core/settings/proxy.hpp"
#include "core/settings/settings.hpp"
#include "core/text/ascii.hpp"
#include "core/usb/usb.hpp"
#include "gui/app/run_gui.hpp"

#include <fmt/format.h>

namespace karv::cli {

namespace {

// Joins several lambdas into one visitor by inheriting the call operator of each. The `using` is
// needed so that they overload one another; otherwise the call would be ambiguous between the
// bases.
template <class... Fs> struct Arms : Fs... { using Fs::operator()...; };
// Lets `Arms{...}` deduce its bases from the lambdas, whose types cannot be written out.
template <class... Fs> Arms(Fs...) -> Arms<Fs...>;

// The proxy variables are worked out from the settings at each call and handed to the new terminal
// together with the directory to start in.
Status run_terminal(const std::string& name) {
    std::string directory = start_directory(name);
    Settings settings = load_settings();
    return open_terminal(name, directory, proxy_environment(settings));
}

Status run_code(const std::string& name) {
    return open_in_code(name, start_directory(name));
}

// Sets the keys of the options given; the keys of the others stay as the file has them.
Status run_vm(const Command::Vm& vm) {
    // Without options this only reads: it prints the file's text and returns before the update
    // below.
    if (!vm.memory && !vm.processors && !vm.networking) {
        auto doc = read_wslconfig();
        if (!doc)
            return std::move(doc).error();
        // Trimming makes a document of nothing but white space count as empty, and the printed
        // text then ends in a single newline.
        std::string text(karv::text::trim(ini_text(*doc)));
        print_out(text.empty() ? "No .wslconfig — every default applies.\n" : text + "\n");
        return success();
    }
    // The values go in as typed: WSL, not karv, decides what it can read.
    return update_wslconfig([&](IniDocument& doc) {
        if (vm.memory)
            set_or_remove_key(doc, "wsl2", "memory", *vm.memory);
        if (vm.processors)
            set_or_remove_key(doc, "wsl2", "processors", std::to_string(*vm.processors));
        if (vm.networking)
            set_or_remove_key(doc, "wsl2", "networkingMode", *vm.networking);
    });
}

Status forward_list() {
    auto forwards = list_forwards();
    if (!forwards)
        return std::move(forwards).error();
    if (forwards->empty()) {
        print_out("No port forwarding rules.\n");
        return success();
    }
    Table table = new_table({"Listen", "Port", "Connect", "Port"});
    for (const auto& f : *forwards)
        add_table_row(table, {f.listen_address, std::to_string(f.listen_port), f.connect_address,
                              std::to_string(f.connect_port)});
    print_table(table);
    return success();
}

// The forward is remembered before its rules exist and forgotten again when adding fails: a
// remembered forward without rules is what repair mends, while rules that settings.json does
// not remember would stay published for good.
Status forward_add(const ForwardCommand::Add& add) {
    auto forward = forward_for_distribution(add.name, add.port, add.inside);
    if (!forward)
        return std::move(forward).error();
    // The key is the parsed number written out again, not the text as typed, so that
    // forward_remove builds the same key for the same port.
    std::string port = std::to_string(forward->listen_port);
    // Keeps the record this port had before, filled in the same update that replaces it, so that a
    // failure below can put it back.
    std::optional<SavedForward> previous;
    // If the settings cannot be updated the command ends here, before any rule exists.
    KARV_TRY(update_settings([&](Settings& settings) {
        if (auto it = settings.forwards.find(port); it != settings.forwards.end())
            previous = it->second;
        settings.forwards[port] = SavedForward{add.name, forward->connect_port};
        return success();
    }));
    auto added = add_forward(*forward, true);
    if (!added) {
        (void)update_settings([&](Settings& settings) {
            // With 8080 saved for dev and a failed add for test, the record of dev returns; with
            // nothing saved before, the new record is erased.
            if (previous)
                settings.forwards[port] = *previous;
            else
                settings.forwards.erase(port);
            return success();
        });
        // The result of the update above is dropped, so the user sees why adding the forward
        // failed.
        return added;
    }
    return success();
}

// Takes the rule away first and forgets the record after. When the removal fails the record stays,
// so no rule is left that the settings don't know.
Status forward_remove(const ForwardCommand::Remove& remove) {
    auto port = parse_port(remove.port);
    if (!port)
        return std::move(port).error();
    auto forwards = list_forwards();
    if (!forwards)
        return std::move(forwards).error();
    Forward rule{"0.0.0.0", *port, "0.0.0.0", *port};
    for (const auto& f : *forwards) {
        // The first listed rule with the port wins, and its real addresses replace the ones
        // assumed above.
        if (f.listen_port == *port) {
            rule = f;
            break;
        }
    }
    KARV_TRY(remove_forward(rule, true));
    return update_settings([&](Settings& settings) {
        // Erasing a port that was never saved changes nothing and is no error.
        settings.forwards.erase(std::to_string(*port));
        return success();
    });
}

// Re-points every saved forward; a distribution that cannot be reached is skipped with a line
// on standard error, and the record stays for the next repair. A settings.json that cannot be
// read is an error: its forwards are still in it, so "nothing to repair" would be untrue.
Status forward_repair() {
    auto read = read_settings();
    if (!read)
        return std::move(read).error();
    const Settings& settings = *read;
    if (settings.forwards.empty()) {
        print_out("No forwards to repair.\n");
        return success();
    }
    // The map's key is the listening port as text, just as forward_add stored it.
    for (const auto& [port, saved] : settings.forwards) {
        // The record written by forward_add names a distribution and a port but no address, so the
        // forward is built anew here. The saved port goes back to text because the function takes
        // ports as typed.
        auto forward =
            forward_for_distribution(saved.distro, port, std::to_string(saved.connect_port));
        if (!forward) {
            print_err(fmt::format("skipped {}: {}\n", port, forward.error().text()));
            continue;
        }
        // Unlike a distribution that cannot be reached, a failure here ends the repair with its
        // error, and the forwards after it are not visited.
        KARV_TRY(add_forward(*forward, true));
    }
    return success();
}

Status usb_list_arm() {
    auto devices = usb_list();
    if (!devices)
        return std::move(devices).error();
    if (devices->empty()) {
        print_out("No USB devices.\n");
        return success();
    }
    // "Attached" is tested before "Shared", so a device that is both shows as attached.
    Table table = new_table({"Bus id", "Device", "State"});
    for (const auto& d : *devices)
        add_table_row(table, {d.bus_id, d.description,
                              d.attached ? "Attached"
                              : d.shared ? "Shared"
                                         : "Not shared"});
    print_table(table);
    return success();
}

Status task_list_arm() {
    auto tasks = list_tasks();
    if (!tasks)
        return std::move(tasks).error();
    if (tasks->empty()) {
        print_out("No scheduled tasks.\n");
        return success();
    }
    Table table = new_table({"Name", "Schedule", "Next run", "Status"});
    for (const auto& t : *tasks)
        add_table_row(table, {t.name, t.schedule, t.next_run, t.status});
    print_table(table);
    return success();
}

// There is no generic arm here, nor for usb and task, so a nested subcommand added to the variant
// does not compile until it is handled.
Status run_forward(const ForwardCommand& command) {
    return std::visit(Arms{
                          [](const ForwardCommand::List&) { return forward_list(); },
                          [](const ForwardCommand::Add& add) { return forward_add(add); },
                          [](const ForwardCommand::Remove& r) { return forward_remove(r); },
                          [](const ForwardCommand::Repair&) { return forward_repair(); },
                      },
                      command.value);
}

Status run_usb(const UsbCommand& command) {
    return std::visit(
        Arms{
            [](const UsbCommand::List&) { return usb_list_arm(); },
            [](const UsbCommand::Attach& a) { return usb_attach(a.busid, a.distribution); },
            [](const UsbCommand::Detach& d) { return usb_detach(d.busid); },
        },
        command.value);
}

Status run_task_command(const TaskCommand& command) {
    return std::visit(Arms{
                          [](const TaskCommand::List&) { return task_list_arm(); },
                          [](const TaskCommand::Add& a) -> Status {
                              // The last argument is empty because TaskCommand::Add has no field
                              // for it.
                              auto created = create_task(a.label, a.name, a.command, a.schedule,
                                                         a.at, a.every, std::nullopt);
                              // create_task returns its own kind of result, so only the error is
                              // carried over and a success becomes a plain Status.
                              if (!created)
                                  return std::move(created).error();
                              return success();
                          },
                          [](const TaskCommand::Remove& r) { return delete_task(r.label); },
                          [](const TaskCommand::Run& r) { return run_task(r.label); },
                      },
                      command.value);
}

} // namespace

// An arm that names its type exactly is preferred to the generic one, so the order of the lambdas
// doesn't matter.
Status run_host_command(const Command& command) {
    return std::visit(
        Arms{
            [](const Command::Open& open) { return open_in_explorer(open.name, open.path); },
            [](const Command::Terminal& t) { return run_terminal(t.name); },
            [](const Command::Code& c) { return run_code(c.name); },
            [](const Command::Vm& vm) { return run_vm(vm); },
            [](const Command::Forward& f) { return run_forward(f.command); },
            [](const Command::Usb& u) { return run_usb(u.command); },
            [](const Command::Task& t) { return run_task_command(t.command); },
            [](const Command::Gui&) { return gui::run_gui(); },
            [](const auto&) -> Status {
                // Reached by the arms of the other groups if they are passed here directly, and by
                // any new subcommand that `run` and this visitor don't name.
                return error_message("not a Windows-side or host subcommand");
            },
        },
        command.value);
}

} // namespace karv::cli
