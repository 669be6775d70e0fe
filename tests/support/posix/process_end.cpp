/*
 * Checks, kills and waits for processes by id, using signals and the state in /proc. end_process
 * polls process_running until the deadline and then falls back to kill_process.
 */
#include "support/process_end.hpp"

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <thread>

namespace karv::test {

bool process_running(long process_id) {
    // Signal 0 only tests for existence. Ids of 0 and below are refused because kill would address
    // process groups.
    if (process_id <= 0 || ::kill(static_cast<pid_t>(process_id), 0) != 0)
        return false;
    // A zombie still answers kill(0): read its state instead.
    std::ifstream stat("/proc/" + std::to_string(process_id) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program name may itself contain ")", so the last one counts: in "42 (a)b) Z 1" the state
    // is two characters after it.
    auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

bool kill_process(long process_id) {
    return process_id > 0 && ::kill(static_cast<pid_t>(process_id), SIGKILL) == 0;
}

bool end_process(long process_id, int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (process_running(process_id)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill_process(process_id);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace karv::test
