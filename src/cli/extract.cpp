#include "cli/extract.hpp"

#include "cli/path_text.hpp"
#include "core/text/device_prefix.hpp"
#include "core/text/path_text.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <functional>

namespace karv::cli {

namespace {

// One command's matches, read by argument id.
class Matches {
  public:
    Matches(const CliCommand& command, const CLI::App& app)
        : app_(app), spec_(*command.specs.at(&app)) {}

    Result<std::string> text(const std::string& id) const {
        auto word = optional_text(id);
        if (!word)
            return missing(id);
        return *word;
    }

    std::optional<std::string> optional_text(const std::string& id) const {
        const CLI::Option* option = find(id);
        if (!option || option->count() == 0 || option->results().empty())
            return std::nullopt;
        return option->results().front();
    }

    // A typed path as Windows reads it: "\\?\C:\x" is C:\x to every command and message.
    Result<std::filesystem::path> path(const std::string& id) const {
        auto word = optional_text(id);
        if (!word)
            return missing(id);
        return path_from_utf8(text::without_device_prefix(*word));
    }

    // The parser records every declared flag, given or not; a flag it does not know is a
    // mismatch between declaration and extraction.
    Result<bool> flag(const std::string& id) const {
        const CLI::Option* option = find(id);
        if (!option)
            return missing(id);
        return option->count() > 0;
    }

    std::optional<std::uint32_t> number(const std::string& id) const {
        auto word = optional_text(id);
        if (!word)
            return std::nullopt;
        return parse_u32(*word);
    }

  private:
    const CLI::Option* find(const std::string& id) const {
        for (const auto& arg : spec_.args)
            if (arg.id == id)
                return app_.get_option_no_throw(arg.positional ? arg.id : "--" + arg.long_name);
        return nullptr;
    }

    static Error missing(const std::string& id) {
        return error_message(
            fmt::format("the following required argument was not provided: {}", id));
    }

    const CLI::App& app_;
    const CommandSpec& spec_;
};

// The chosen subcommand of `app` and its name; an error when none was chosen.
Result<const CLI::App*> chosen(const CLI::App& app) {
    auto subs = app.get_subcommands();
    if (subs.empty())
        return error_message("a subcommand is required but one was not provided");
    return static_cast<const CLI::App*>(subs.front());
}

Error unrecognized(const std::string& name) {
    return error_message(fmt::format("the subcommand '{}' wasn't recognized", name));
}

#define KARV_TAKE(var, expr)                                                                       \
    auto var##_result = (expr);                                                                    \
    if (!var##_result.ok())                                                                        \
        return std::move(var##_result).error();                                                    \
    auto var = std::move(var##_result).value()

Result<ForwardCommand> forward_command(const CliCommand& cli, const CLI::App& group,
                                       const CLI::App*& at) {
    at = &group;
    KARV_TAKE(sub, chosen(group));
    at = sub;
    Matches m(cli, *sub);
    const std::string& name = sub->get_name();
    if (name == "list")
        return ForwardCommand{ForwardCommand::List{}};
    if (name == "add") {
        KARV_TAKE(distro, m.text("name"));
        KARV_TAKE(port, m.text("port"));
        return ForwardCommand{ForwardCommand::Add{distro, port, m.optional_text("inside")}};
    }
    if (name == "remove") {
        KARV_TAKE(port, m.text("port"));
        return ForwardCommand{ForwardCommand::Remove{port}};
    }
    if (name == "repair")
        return ForwardCommand{ForwardCommand::Repair{}};
    return unrecognized(name);
}

Result<UsbCommand> usb_command(const CliCommand& cli, const CLI::App& group, const CLI::App*& at) {
    at = &group;
    KARV_TAKE(sub, chosen(group));
    at = sub;
    Matches m(cli, *sub);
    const std::string& name = sub->get_name();
    if (name == "list")
        return UsbCommand{UsbCommand::List{}};
    if (name == "attach") {
        KARV_TAKE(busid, m.text("busid"));
        return UsbCommand{UsbCommand::Attach{busid, m.optional_text("distribution")}};
    }
    if (name == "detach") {
        KARV_TAKE(busid, m.text("busid"));
        return UsbCommand{UsbCommand::Detach{busid}};
    }
    return unrecognized(name);
}

Result<TaskCommand> task_command(const CliCommand& cli, const CLI::App& group,
                                 const CLI::App*& at) {
    at = &group;
    KARV_TAKE(sub, chosen(group));
    at = sub;
    Matches m(cli, *sub);
    const std::string& name = sub->get_name();
    if (name == "list")
        return TaskCommand{TaskCommand::List{}};
    if (name == "add") {
        KARV_TAKE(label, m.text("label"));
        KARV_TAKE(distro, m.text("name"));
        KARV_TAKE(command, m.text("command"));
        return TaskCommand{TaskCommand::Add{label, distro, command,
                                            m.optional_text("schedule").value_or("DAILY"),
                                            m.optional_text("at"), m.optional_text("every")}};
    }
    if (name == "remove") {
        KARV_TAKE(label, m.text("label"));
        return TaskCommand{TaskCommand::Remove{label}};
    }
    if (name == "run") {
        KARV_TAKE(label, m.text("label"));
        return TaskCommand{TaskCommand::Run{label}};
    }
    return unrecognized(name);
}

Result<Command> top_command(const CliCommand& cli, const CLI::App& sub, const CLI::App*& at) {
    using C = Command;
    Matches m(cli, sub);
    const std::string& name = sub.get_name();
    auto names = [&] { return take_names(cli, sub).value_or(std::vector<std::string>{}); };

    if (name == "create")
        return C{C::Create{names()}};
    if (name == "start")
        return C{C::Start{names()}};
    if (name == "stop")
        return C{C::Stop{names()}};
    if (name == "delete")
        return C{C::Delete{names()}};
    if (name == "list")
        return C{C::List{}};
    if (name == "connect") {
        KARV_TAKE(distro, m.text("name"));
        KARV_TAKE(create_first, m.flag("new"));
        return C{C::Connect{distro, create_first}};
    }
    if (name == "info") {
        KARV_TAKE(distro, m.text("name"));
        return C{C::Info{distro}};
    }
    if (name == "export") {
        KARV_TAKE(distro, m.text("name"));
        KARV_TAKE(file, m.path("file"));
        KARV_TAKE(vhd, m.flag("vhd"));
        return C{C::Export{distro, file, vhd}};
    }
    if (name == "restore") {
        KARV_TAKE(distro, m.text("name"));
        KARV_TAKE(file, m.path("file"));
        return C{C::Restore{distro, file}};
    }
    if (name == "clone") {
        KARV_TAKE(source, m.text("source"));
        KARV_TAKE(distro, m.text("name"));
        return C{C::Clone{source, distro}};
    }
    if (name == "move") {
        KARV_TAKE(distro, m.text("name"));
        KARV_TAKE(directory, m.path("directory"));
        return C{C::Move{distro, directory}};
    }
    if (name == "compact") {
        KARV_TAKE(distro, m.text("name"));
        return C{C::Compact{distro}};
    }
    if (name == "sparse") {
        KARV_TAKE(distro, m.text("name"));
        KARV_TAKE(off, m.flag("off"));
        return C{C::Sparse{distro, off}};
    }
    if (name == "default") {
        KARV_TAKE(distro, m.text("name"));
        return C{C::Default{distro}};
    }
    if (name == "shutdown")
        return C{C::Shutdown{}};
    if (name == "open") {
        KARV_TAKE(distro, m.text("name"));
        return C{C::Open{distro, m.optional_text("path").value_or("")}};
    }
    if (name == "terminal") {
        KARV_TAKE(distro, m.text("name"));
        return C{C::Terminal{distro}};
    }
    if (name == "code") {
        KARV_TAKE(distro, m.text("name"));
        return C{C::Code{distro}};
    }
    if (name == "disks")
        return C{C::Disks{}};
    if (name == "mount") {
        KARV_TAKE(target, m.text("target"));
        KARV_TAKE(bare, m.flag("bare"));
        return C{C::Mount{target, m.number("partition"), m.optional_text("filesystem"),
                          m.optional_text("name"), bare}};
    }
    if (name == "unmount")
        return C{C::Unmount{m.optional_text("target")}};
    if (name == "vm")
        return C{C::Vm{m.optional_text("memory"), m.number("processors"),
                       m.optional_text("networking")}};
    if (name == "forward") {
        KARV_TAKE(nested, forward_command(cli, sub, at));
        return C{C::Forward{std::move(nested)}};
    }
    if (name == "usb") {
        KARV_TAKE(nested, usb_command(cli, sub, at));
        return C{C::Usb{std::move(nested)}};
    }
    if (name == "task") {
        KARV_TAKE(nested, task_command(cli, sub, at));
        return C{C::Task{std::move(nested)}};
    }
    if (name == "gui")
        return C{C::Gui{}};
    return unrecognized(name);
}

#undef KARV_TAKE

} // namespace

std::optional<std::uint32_t> parse_u32(std::string_view word) {
    if (word.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::vector<std::string>> take_names(const CliCommand& command,
                                                   const CLI::App& matches) {
    (void)command;
    const CLI::Option* option = matches.get_option_no_throw("names");
    if (!option || option->count() == 0)
        return std::nullopt;
    return option->results();
}

Result<Cli> extract_cli(const CliCommand& command, const CLI::App*& failed_in) {
    const CLI::App& top = *command.app;
    failed_in = &top;
    auto sub = chosen(top);
    if (!sub.ok())
        return std::move(sub).error();
    failed_in = *sub;
    auto parsed = top_command(command, **sub, failed_in);
    if (!parsed.ok())
        return std::move(parsed).error();
    return Cli{std::move(parsed).value()};
}

} // namespace karv::cli
