// The simulated elevation prompt: `uac.exe <program> <its command line>`, started by the posix
// stand-in of elevation before it runs an elevated program. Each call is one prompt (counted
// in calls.log). It approves (exit 0) unless the switch "uac" says otherwise; the switch holds
// a comma-separated list of answers taken one per prompt, the last one repeating:
//   "approve", "decline" (exit 1: the user chose No), or a number (elevation failed with that
//   system error code, such as 5).

#include "fakehost/state.hpp"
#include "fakehost/tool.hpp"

#include <sstream>
#include <vector>

namespace fake {
namespace {

std::string answer_for_this_prompt() {
    auto value = switch_value("uac");
    if (!value)
        return "approve";
    std::vector<std::string> answers;
    std::istringstream list(*value);
    for (std::string item; std::getline(list, item, ',');) {
        while (!item.empty() && (item.back() == '\n' || item.back() == '\r' || item.back() == ' '))
            item.pop_back();
        if (!item.empty())
            answers.push_back(item);
    }
    if (answers.empty())
        return "approve";
    auto counter = load_json("uac.json", {{"prompts", 0}});
    std::size_t n = counter.value("prompts", std::size_t{0});
    counter["prompts"] = n + 1;
    save_json("uac.json", counter);
    return answers[std::min(n, answers.size() - 1)];
}

int prompt(const ToolArgs& args) {
    if (args.empty())
        return unexpected("uac.exe", args);
    auto answer = answer_for_this_prompt();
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
