// The simulated programs that open a window: explorer.exe, Windows Terminal's wt.exe and VS
// Code's code. They only record their arguments (the call log does that); a test polls for
// the call, because the program under test starts them detached and does not wait.

#include "fakehost/tool.hpp"

namespace fake {
namespace {

int explorer(const ToolArgs& a) {
    return a.size() == 1 ? 0 : unexpected("explorer.exe", a);
}

int terminal(const ToolArgs& a) {
    return !a.empty() && a[0] == "new-tab" ? 0 : unexpected("wt.exe", a);
}

int code(const ToolArgs& a) {
    return a.size() == 3 && a[0] == "--remote" && a[1].rfind("wsl+", 0) == 0
               ? 0
               : unexpected("code.exe", a);
}

FAKE_TOOL("explorer.exe", explorer);
FAKE_TOOL("wt.exe", terminal);
FAKE_TOOL("code.exe", code);

} // namespace
} // namespace fake
