// One program, many names: the tool is chosen by the name it was started under
// (or by the first argument when started as karv-fakehost itself).

#include "core/text/ascii.hpp"
#include "fakehost/fault.hpp"
#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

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

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    std::string name = fake::lower(std::filesystem::path(argv[0]).filename().string());
    fake::ToolArgs args(argv + 1, argv + argc);
    if (name.rfind("karv-fakehost", 0) == 0) {
        if (args.empty()) {
            std::fprintf(stderr, "usage: karv-fakehost TOOL [ARGS...]\n");
            return 2;
        }
        name = fake::lower(args.front());
        args.erase(args.begin());
    }
    if (name.size() < 4 || name.substr(name.size() - 4) != ".exe")
        name += ".exe";
    auto it = fake::tools().find(name);
    if (it == fake::tools().end()) {
        std::fprintf(stderr, "karv-fakehost: no tool named %s\n", name.c_str());
        return 98;
    }
    fake::log_call(name, args);
    auto fault = fake::apply_fault(name, args);
    int code = fault ? *fault : it->second(args);
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}
