// The simulated wt.exe of Windows Terminal (in a folder of its own, so that a test can take it
// off PATH): it only records its arguments; a test polls for the call.

#include "fakehost/tool.hpp"

namespace fake {
namespace {

int run(const ToolArgs& a) {
    return !a.empty() && a[0] == "new-tab" ? 0 : unexpected("wt.exe", a);
}

FAKE_TOOL("wt.exe", run);

} // namespace
} // namespace fake
