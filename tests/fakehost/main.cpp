// One program, many names: the tool is chosen by the name it was started under
// (or by the first argument when started as karv-fakehost itself).

#include "core/platform/program_lookup.hpp"
#include "core/text/ascii.hpp"
#include "core/text/path_text.hpp"
#include "core/text/unicode.hpp"
#include "fakehost/fault.hpp"
#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace fake {
namespace {

std::map<std::string, ToolFn>& tools() {
    static std::map<std::string, ToolFn> map;
    return map;
}

using karv::text::lower;

} // namespace

ToolRegistrar::ToolRegistrar(const char* name, ToolFn fn) {
    tools()[lower(name)] = fn;
}

int unexpected(const char* tool, const ToolArgs& args) {
    std::string text = std::string(tool) + ": unexpected arguments:";
    for (const auto& a : args)
        text += " [" + a + "]";
    write_err(text + "\r\n");
    return 99;
}

} // namespace fake

namespace {

// A copy planted where the system must never start a program from (the folder the user started
// karv from): a file "planted-runs.log" beside it makes it only append a line with its name and
// arguments there, and exit with 0 as a tool that did its work.
bool ran_as_planted(const std::string& name, const fake::ToolArgs& args) {
    auto own = karv::platform::lookup::executable_dir();
    if (!own)
        return false;
    auto log = *own / "planted-runs.log";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(log, ec))
        return false;
    std::string line = name;
    for (const auto& a : args)
        line += " " + a;
    std::ofstream(log, std::ios::binary | std::ios::app) << line << "\n";
    return true;
}

// The words of the command line as UTF-8: the program's name first.
int run_tool(const std::vector<std::string>& words) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    std::string name = fake::lower(karv::path_text(karv::path_from_utf8(words[0]).filename()));
    fake::ToolArgs args(words.begin() + 1, words.end());
    if (ran_as_planted(name, args))
        return 0;
    if (name.rfind("karv-fakehost", 0) == 0) {
        if (args.empty()) {
            std::fprintf(stderr, "usage: karv-fakehost TOOL [ARGS...]\n");
            return 2;
        }
        name = fake::lower(args.front());
        args.erase(args.begin());
    }
    if (!karv::path_from_utf8(name).has_extension())
        name += ".exe";
    auto it = fake::tools().find(name);
    if (it == fake::tools().end()) {
        std::fprintf(stderr, "karv-fakehost: no tool named %s\n", name.c_str());
        return 98;
    }
    fake::log_call(name, args);
    // Switch "log-console": each call also logs whether the tool was given a console.
    if (fake::switch_on("log-console"))
        fake::log_text(name + (fake::has_console() ? ": a console" : ": no console"));
    auto fault = fake::apply_fault(name, args);
    int code = fault ? *fault : it->second(args);
    if (!fault && fake::fails_after_answering(name, args))
        code = 1;
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}

} // namespace

#ifdef _WIN32
// The arguments as the system holds them (UTF-16): the narrow ones would come in the ANSI code
// page, losing every character outside it.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        std::wstring_view word(argv[i]);
        words.push_back(
            karv::unicode::utf8_from_utf16(std::u16string(word.begin(), word.end()), true));
    }
    return run_tool(words);
}
#else
int main(int argc, char** argv) {
    return run_tool(std::vector<std::string>(argv, argv + argc));
}
#endif
