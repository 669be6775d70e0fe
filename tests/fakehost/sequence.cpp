/*
 * Gives scripted answers across separate runs of a tool by keeping the call number in a JSON file.
 * The count advances only when the switch holds at least one non-blank answer.
 */
#include "fakehost/sequence.hpp"

#include "fakehost/state.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

namespace fake {

std::string next_answer(std::string_view switch_name, std::string_view fallback) {
    auto value = switch_value(switch_name);
    if (!value)
        return std::string(fallback);
    std::vector<std::string> answers;
    std::istringstream list(*value);
    for (std::string item; std::getline(list, item, ',');) {
        item.erase(std::remove_if(item.begin(), item.end(),
                                  [](char c) { return c == '\r' || c == '\n' || c == ' '; }),
                   item.end());
        if (!item.empty())
            answers.push_back(item);
    }
    if (answers.empty())
        return std::string(fallback);
    std::string counter_name = std::string(switch_name) + ".count";
    auto counter = load_json(counter_name, {{"calls", 0}});
    std::size_t n = counter.value("calls", std::size_t{0});
    counter["calls"] = n + 1;
    save_json(counter_name, counter);
    // `n` counts the earlier calls: for "ok,fail" the third call has n = 2, min(2, 1) = 1, and
    // gets "fail" again.
    return answers[std::min(n, answers.size() - 1)];
}

} // namespace fake
