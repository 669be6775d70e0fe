// The simulated VS Code. Its launcher on PATH is a batch file, code.cmd, that hands `%*` to the
// editor as the real one does (so cmd reads the arguments a second time); the editor, code.exe,
// stands beside that folder and only records its arguments; a test polls for the call.

#include "fakehost/tool.hpp"

namespace fake {
namespace {

int run(const ToolArgs& a) {
    return a.size() == 3 && a[0] == "--remote" && a[1].rfind("wsl+", 0) == 0
               ? 0
               : unexpected("code.exe", a);
}

FAKE_TOOL("code.exe", run);

// What a hostile argument would start if cmd read it as a command: it only shows in the call
// log.
int pwned(const ToolArgs&) {
    return 0;
}

FAKE_TOOL("pwned.exe", pwned);

} // namespace
} // namespace fake
