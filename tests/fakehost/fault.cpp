#include "fakehost/fault.hpp"

#include "fakehost/state.hpp"

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

namespace fake {
namespace {

std::string joined(const ToolArgs& args) {
    std::string text;
    for (const auto& a : args) {
        if (!text.empty())
            text += ' ';
        text += a;
    }
    return text;
}

// The mode of the first rule that applies; empty when none does.
std::string mode_for(std::string_view tool, const ToolArgs& args) {
    auto rules = switch_value("fault-" + std::string(tool));
    if (!rules)
        return {};
    std::string call = joined(args);
    std::istringstream lines(*rules);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto blank = line.find(' ');
        std::string mode = line.substr(0, blank);
        std::string text = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (!mode.empty() && (text.empty() || call.find(text) != std::string::npos))
            return mode;
    }
    return {};
}

} // namespace

std::optional<int> apply_fault(std::string_view tool, const ToolArgs& args) {
    std::string mode = mode_for(tool, args);
    if (mode.empty())
        return std::nullopt;
    if (mode == "fail") {
        write_err("simulated failure of " + std::string(tool) + "\r\n");
        return 1;
    }
    if (mode == "fail-out") {
        write_out("simulated failure of " + std::string(tool) + "\r\n");
        return 1;
    }
    if (mode == "hang") {
        save_json(std::string(tool) + ".caller", caller_process_id());
        wait_for_caller_to_go(600);
        return 1;
    }
    if (mode == "crash")
        crash_now();
    if (mode == "garbage") {
        // WTF-8 of U+D800 alone: written as UTF-16 it is an unpaired surrogate.
        write_out(utf16le("dev\r\n\xED\xA0\x80\r\n"));
        return 0;
    }
    if (mode == "silent")
        return 0;
    if (mode == "slow") {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return std::nullopt;
    }
    if (mode == "answer-fail")
        return std::nullopt;
    write_err("fake host: unknown fault mode " + mode + "\r\n");
    return 96;
}

bool fails_after_answering(std::string_view tool, const ToolArgs& args) {
    return mode_for(tool, args) == "answer-fail";
}

} // namespace fake
