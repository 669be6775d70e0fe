#include "cli/parse.hpp"

#include "cli/extract.hpp"
#include "cli/help.hpp"
#include "cli/path_text.hpp"
#include "core/console_output.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace karv::cli {

namespace {

// A flag answers only to its bare name: its default value is a character nobody types, and a
// given value that differs from it is refused, so `--new=true` is a usage error.
constexpr const char* kFlagValue = "\x1f";

std::string cli11_names(const ArgSpec& arg, bool flag) {
    std::string suffix = flag ? std::string("{") + kFlagValue + "}" : std::string();
    std::string names;
    if (arg.short_name)
        names = std::string("-") + arg.short_name + suffix + ",";
    return names + "--" + arg.long_name + suffix;
}

// The parser reads a word such as "[a,b]" given to a list as two values, and after "--" it
// stops filling a list that already holds a value. So every word after "--" (which the parser
// never sees), every "[...]" word and every word that already begins with the mark reach the
// parser with this mark in front; the check of every value takes it off again. One word is
// one value, exactly as typed.
constexpr char kLiteralMark = '\x1e';

bool take_literal_mark(std::string& word) {
    if (word.empty() || word.front() != kLiteralMark)
        return false;
    word.erase(0, 1);
    return true;
}

std::vector<std::string> mark_literal_words(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    bool options_end = false;
    for (const auto& word : words) {
        if (!options_end && word == "--") {
            options_end = true;
            continue;
        }
        bool listish = word.size() > 1 && word.front() == '[' && word.back() == ']';
        bool marked = !word.empty() && word.front() == kLiteralMark;
        out.push_back(options_end || listish || marked ? kLiteralMark + word : word);
    }
    return out;
}

// The parser's own messages quote words as it holds them; they show them as typed.
std::string without_literal_marks(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kLiteralMark && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

CLI::Validator value_check(const ArgSpec& arg, std::shared_ptr<std::string> refused) {
    std::string label = argument_label(arg);
    ValueType type = arg.type;
    bool positional = arg.positional;
    return CLI::Validator(
        [label, type, positional, refused](std::string& word) -> std::string {
            bool literal = take_literal_mark(word);
            std::string problem;
            // The parser hands a word such as "-1" to a positional; by the grammar a word
            // that begins with a dash is an option, so it is an unknown one.
            if (positional && !literal && word.size() > 1 && word.front() == '-')
                problem = fmt::format("unexpected argument '{}' found", word);
            else if (type == ValueType::Path)
                ;
            else if (!is_valid_utf8(word))
                problem = fmt::format("invalid value for '{}': not valid Unicode", label);
            else if (type == ValueType::U32 && !parse_u32(word))
                problem = fmt::format("invalid value '{}' for '{}': not a decimal number from 0 "
                                      "to 4294967295",
                                      word, label);
            if (!problem.empty())
                *refused = problem;
            return problem;
        },
        "", "value");
}

void declare(CLI::App& app, const CommandSpec& spec, CliCommand& cli) {
    cli.specs[&app] = &spec;
    app.allow_windows_style_options(false); // "/x" is a word, never an option
    if (spec.long_about.empty()) {
        app.set_help_flag("-h,--help", "Print help");
    } else {
        // The two spellings show two helps: the about, or the long about.
        app.set_help_flag("-h", "Print help (see more with '--help')");
        app.set_help_all_flag("--help", "Print help (see more with '--help')");
    }
    for (const auto& arg : spec.args) {
        CLI::Option* option;
        if (arg.positional) {
            option = app.add_option(arg.id, arg.help);
            if (arg.multiple)
                option->expected(1, CLI::detail::expected_max_vector_size)->allow_extra_args(true);
        } else if (arg.type == ValueType::Flag) {
            option = app.add_flag(cli11_names(arg, true), arg.help);
            option->disable_flag_override();
        } else {
            option = app.add_option(cli11_names(arg, false), arg.help);
        }
        if (arg.required)
            option->required();
        if (arg.type != ValueType::Flag)
            option->transform(value_check(arg, cli.refused_value));
    }
    for (const auto& sub : spec.subcommands)
        declare(*app.add_subcommand(sub.name, sub.about), sub, cli);
    if (!spec.subcommands.empty())
        app.require_subcommand(1);
}

// The chain of chosen subcommands, top first.
std::vector<const CLI::App*> chosen_chain(const CLI::App& top) {
    std::vector<const CLI::App*> chain{&top};
    for (;;) {
        auto subs = chain.back()->get_subcommands();
        if (subs.empty())
            return chain;
        chain.push_back(subs.front());
    }
}

std::vector<std::string> words_of(const std::vector<const CLI::App*>& chain,
                                  const std::string& program) {
    std::vector<std::string> words{program};
    for (std::size_t i = 1; i < chain.size(); ++i)
        words.push_back(chain[i]->get_name());
    return words;
}

const ArgSpec* find_arg(const CommandSpec& spec, std::string_view name) {
    for (const auto& arg : spec.args)
        if (name == arg.id || name == "--" + arg.long_name ||
            (arg.short_name && name == std::string("-") + arg.short_name))
            return &arg;
    return nullptr;
}

// What the parser's exception means, in the words of this program's usage errors.
std::string usage_message(const CLI::ParseError& error, const CLI::App& app,
                          const CommandSpec& spec, const CliCommand& cli) {
    std::string what = error.what();
    auto remaining = app.remaining();

    if (dynamic_cast<const CLI::ValidationError*>(&error) && !cli.refused_value->empty())
        return *cli.refused_value;

    if (dynamic_cast<const CLI::ExtrasError*>(&error) && !remaining.empty())
        return fmt::format("unexpected argument '{}' found", remaining.front());

    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        if (!spec.subcommands.empty() && !remaining.empty()) {
            const std::string& word = remaining.front();
            if (word.size() > 1 && word[0] == '-')
                return fmt::format("unexpected argument '{}' found", word);
            return fmt::format("unrecognized subcommand '{}'", word);
        }
        std::string missing;
        for (const auto& arg : spec.args) {
            if (!arg.required)
                continue;
            const CLI::Option* option = app.get_option_no_throw(arg.id);
            if (option && option->count() == 0)
                missing += "\n  " + argument_label(arg);
        }
        if (!missing.empty())
            return "the following required arguments were not provided:" + missing;
    }

    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        auto override_at = what.find(" was given a disallowed flag override");
        if (override_at != std::string::npos) {
            const ArgSpec* arg = find_arg(spec, what.substr(0, override_at));
            return fmt::format("unexpected value for '{}' found; no more were expected",
                               arg ? argument_label(*arg) : what.substr(0, override_at));
        }
        auto colon = what.find(':');
        const ArgSpec* arg =
            colon == std::string::npos ? nullptr : find_arg(spec, what.substr(0, colon));
        if (arg && what.find("missing") != std::string::npos)
            return fmt::format("a value is required for '{}' but none was supplied",
                               argument_label(*arg));
        if (arg && what.find("At Most") != std::string::npos)
            return fmt::format("the argument '{}' cannot be used multiple times",
                               argument_label(*arg));
    }
    return what;
}

void collect_value_shorts(const CommandSpec& spec, std::string& letters) {
    for (const auto& arg : spec.args)
        if (arg.short_name && arg.type != ValueType::Flag)
            letters += arg.short_name;
    for (const auto& sub : spec.subcommands)
        collect_value_shorts(sub, letters);
}

// `-t=ext4` means the value ext4, as the long form `--type=ext4` does; the parser would take
// "=ext4" as the value. Words after "--" are left alone.
std::vector<std::string> split_short_assignments(const std::vector<std::string>& words) {
    std::string letters;
    collect_value_shorts(cli_grammar(), letters);
    std::vector<std::string> out;
    bool options_end = false;
    for (const auto& word : words) {
        if (word == "--")
            options_end = true;
        if (!options_end && word.size() > 2 && word[0] == '-' && word[2] == '=' &&
            letters.find(word[1]) != std::string::npos) {
            out.push_back(word.substr(0, 2));
            out.push_back(word.substr(3));
        } else {
            out.push_back(word);
        }
    }
    return out;
}

} // namespace

CliCommand build_cli_command() {
    CliCommand cli;
    cli.refused_value = std::make_shared<std::string>();
    const CommandSpec& grammar = cli_grammar();
    cli.app = std::make_unique<CLI::App>(grammar.about, grammar.name);
    cli.app->set_version_flag("-V,--version", fmt::format("{} {}", kProgramName, kProgramVersion),
                              "Print version");
    declare(*cli.app, grammar, cli);
    return cli;
}

std::string format_cli_error(const std::string& message, const CommandSpec& command,
                             const std::vector<std::string>& words) {
    return fmt::format("error: {}\n\nUsage: {}\n\nFor more information, try '--help'.\n", message,
                       usage_line(command, words));
}

std::string program_name(const std::string& program_path) {
    auto slash = program_path.find_last_of(
#ifdef _WIN32
        "/\\"
#else
        "/"
#endif
    );
    std::string name = slash == std::string::npos ? program_path : program_path.substr(slash + 1);
    if (name.empty() || !is_valid_utf8(name))
        return kProgramName;
    return name;
}

ParseOutcome parse_arguments(const std::vector<std::string>& args) {
    std::string program = program_name(args.empty() ? std::string() : args.front());
    const CommandSpec& grammar = cli_grammar();

    // A bare invocation shows the help, as a usage error.
    if (args.size() <= 1)
        return ParseExit{render_help(grammar, {program}, false, true), true, 2};

    CliCommand cli = build_cli_command();
    auto words = mark_literal_words(
        split_short_assignments(std::vector<std::string>(args.begin() + 1, args.end())));
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        cli.app->parse(reversed);
    } catch (const CLI::CallForVersion& version) {
        return ParseExit{std::string(version.what()) + "\n", false, 0};
    } catch (const CLI::ParseError& error) {
        auto chain = chosen_chain(*cli.app);
        const CLI::App& app = *chain.back();
        const CommandSpec& spec = *cli.specs.at(&app);
        auto words = words_of(chain, program);
        bool top = chain.size() == 1;
        if (dynamic_cast<const CLI::CallForAllHelp*>(&error))
            return ParseExit{render_help(spec, words, true, top), false, 0};
        if (dynamic_cast<const CLI::CallForHelp*>(&error))
            return ParseExit{render_help(spec, words, false, top), false, 0};
        // A group command with nothing after it shows its help, as a usage error.
        if (dynamic_cast<const CLI::RequiredError*>(&error) && !spec.subcommands.empty() &&
            app.get_subcommands().empty() && app.remaining().empty())
            return ParseExit{render_help(spec, words, false, top), true, 2};
        return ParseExit{
            format_cli_error(without_literal_marks(usage_message(error, app, spec, cli)), spec,
                             words),
            true, 2};
    } catch (const std::exception& error) {
        return ParseExit{format_cli_error(without_literal_marks(error.what()), grammar, {program}),
                         true, 2};
    }

    const CLI::App* failed_in = cli.app.get();
    auto extracted = extract_cli(cli, failed_in);
    if (!extracted.ok()) {
        auto chain = chosen_chain(*cli.app);
        auto end = std::find(chain.begin(), chain.end(), failed_in);
        if (end != chain.end())
            chain.erase(end + 1, chain.end());
        return ParseExit{format_cli_error(extracted.error().text(), *cli.specs.at(failed_in),
                                          words_of(chain, program)),
                         true, 2};
    }
    return std::move(extracted).value();
}

Cli parse_cli(const std::vector<std::string>& args) {
    auto outcome = parse_arguments(args);
    if (auto* cli = std::get_if<Cli>(&outcome))
        return std::move(*cli);
    auto& exit = std::get<ParseExit>(outcome);
    // The parser's own texts may be lost to a closed stream; the status stands.
    write_console(exit.to_stderr ? stderr : stdout, exit.text);
    std::exit(exit.status);
}

} // namespace karv::cli
