// The simulated elevation prompt: `uac.exe <program> <its command line>`, started by the posix
// stand-in of elevation before it runs an elevated program. Each call is one prompt (counted
// in calls.log). It approves (exit 0) unless the switch "uac" says otherwise; the switch holds
// a comma-separated list of answers taken one per prompt, the last one repeating:
//   "approve", "decline" (exit 1: the user chose No), or a number (elevation failed with that
//   system error code, such as 5).

#include "fakehost/sequence.hpp"
#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"

#include <string>

namespace fake {
namespace {

int prompt(const ToolArgs& args) {
    if (args.empty())
        return unexpected("uac.exe", args);
    auto answer = next_answer("uac", "approve");
    if (answer == "approve")
        return 0;
    if (answer == "decline")
        return 1;
    try {
        return std::stoi(answer);
    } catch (...) {
        return unexpected("uac.exe", {answer});
    }
}

FAKE_TOOL("uac.exe", prompt);

} // namespace
} // namespace fake
