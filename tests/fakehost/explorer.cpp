// The simulated explorer.exe: it only records its argument (the call log does that). A test
// polls for the call, because the program under test starts Explorer detached.

#include "fakehost/tool.hpp"

namespace fake {
namespace {

int run(const ToolArgs& a) {
    return a.size() == 1 ? 0 : unexpected("explorer.exe", a);
}

FAKE_TOOL("explorer.exe", run);

} // namespace
} // namespace fake
