#include "cli/help.hpp"

#include "cli/text_width.hpp"

#include <algorithm>
#include <utility>

namespace karv::cli {

namespace {

std::string positional_label(const ArgSpec& arg) {
    std::string label = arg.required ? "<" + arg.value_name + ">" : "[" + arg.value_name + "]";
    return arg.multiple ? label + "..." : label;
}

std::string option_names(const ArgSpec& arg) {
    std::string label = arg.short_name ? std::string("-") + arg.short_name + ", " : "    ";
    label += "--" + arg.long_name;
    if (arg.type != ValueType::Flag)
        label += " <" + arg.value_name + ">";
    return label;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

// A section of the help: its heading, then one line per entry, descriptions in one column.
void add_section(std::string& out, const char* heading, const Rows& rows, std::size_t width) {
    if (rows.empty())
        return;
    out += "\n";
    out += heading;
    out += ":\n";
    for (const auto& [label, text] : rows) {
        out += "  " + label;
        if (!text.empty())
            out += std::string(width - char_count(label) + 2, ' ') + text;
        out += "\n";
    }
}

std::size_t widest(const Rows& rows) {
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, char_count(row.first));
    return width;
}

} // namespace

std::string argument_label(const ArgSpec& arg) {
    if (arg.positional)
        return positional_label(arg);
    std::string label = "--" + arg.long_name;
    if (arg.type != ValueType::Flag)
        label += " <" + arg.value_name + ">";
    return label;
}

std::string usage_line(const CommandSpec& command, const std::vector<std::string>& words) {
    std::string line;
    for (const auto& word : words)
        line += (line.empty() ? "" : " ") + word;
    if (!command.subcommands.empty())
        return line + " <COMMAND>";
    bool has_options = std::any_of(command.args.begin(), command.args.end(),
                                   [](const ArgSpec& a) { return !a.positional; });
    if (has_options)
        line += " [OPTIONS]";
    for (const auto& arg : command.args)
        if (arg.positional)
            line += " " + positional_label(arg);
    return line;
}

std::string render_help(const CommandSpec& command, const std::vector<std::string>& words,
                        bool long_form, bool top) {
    std::string out = long_form && !command.long_about.empty() ? command.long_about : command.about;
    out += "\n\nUsage: " + usage_line(command, words) + "\n";

    Rows commands;
    for (const auto& sub : command.subcommands)
        commands.emplace_back(sub.name, sub.about);

    Rows arguments;
    Rows options;
    for (const auto& arg : command.args) {
        if (arg.positional)
            arguments.emplace_back(positional_label(arg), arg.help);
        else
            options.emplace_back(option_names(arg), arg.help);
    }
    options.emplace_back("-h, --help", command.long_about.empty()
                                           ? "Print help"
                                           : "Print help (see more with '--help')");
    if (top)
        options.emplace_back("-V, --version", "Print version");

    std::size_t width = std::max(widest(arguments), widest(options));
    add_section(out, "Commands", commands, widest(commands));
    add_section(out, "Arguments", arguments, width);
    add_section(out, "Options", options, width);
    return out;
}

} // namespace karv::cli
