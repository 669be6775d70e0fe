// The simulated `code` of VS Code, as `cmd.exe /c code --remote wsl+<name> <directory>` runs it:
// it only records its arguments; a test polls for the call.

#include "fakehost/tool.hpp"

namespace fake {
namespace {

int run(const ToolArgs& a) {
    return a.size() == 3 && a[0] == "--remote" && a[1].rfind("wsl+", 0) == 0
               ? 0
               : unexpected("code.exe", a);
}

FAKE_TOOL("code.exe", run);

} // namespace
} // namespace fake
