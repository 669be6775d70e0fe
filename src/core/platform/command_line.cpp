#include "core/platform/command_line.hpp"

namespace karv::platform {

namespace {

void append_argument(std::string& line, const std::string& arg) {
    bool quoted = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
    if (quoted)
        line += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            line.append(2 * backslashes + 1, '\\');
        else
            line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(quoted ? 2 * backslashes : backslashes, '\\');
    if (quoted)
        line += '"';
}

} // namespace

std::string windows_command_line(const std::vector<std::string>& argv) {
    std::string line;
    if (argv.empty())
        return line;
    line = '"' + argv.front() + '"';
    for (std::size_t i = 1; i < argv.size(); ++i) {
        line += ' ';
        append_argument(line, argv[i]);
    }
    return line;
}

} // namespace karv::platform
