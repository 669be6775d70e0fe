#include "cli/entry.hpp"

#include "cli/dispatch.hpp"
#include "cli/parse.hpp"
#include "cli/path_text.hpp"
#include "cli/quote_hint.hpp"
#include "core/platform/console.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace karv::cli {

namespace {

int run_arguments(const std::vector<std::string>& args) {
    platform::prepare_console();
    Cli cli = parse_cli(args);
    Command command = cli.command;
    Status status = run(std::move(cli));
    if (status.ok())
        return 0;
    print_err(fmt::format("error: {}{}\n", status.error().text(),
                          trailing_quote_hint(command, status.error())));
    return 1;
}

} // namespace

#ifdef _WIN32
int wide_main(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        std::wstring_view word(argv[i]);
        args.push_back(wtf8_from_utf16(std::u16string(word.begin(), word.end())));
    }
    return run_arguments(args);
}
#endif

int cli_main(int argc, char** argv) {
    return run_arguments(std::vector<std::string>(argv, argv + argc));
}

} // namespace karv::cli
