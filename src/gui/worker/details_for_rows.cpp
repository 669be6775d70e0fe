#include "gui/worker/executor.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace karv::gui {

namespace {

// Each machine's details are a handful of wsl.exe runs that wait on WSL, not on this process,
// so a refresh reads several machines at once. The bound keeps a long list from starting a
// crowd of wsl.exe processes together.
constexpr std::size_t kSideBySide = 8;

} // namespace

std::vector<DistroDetails> details_for_rows(std::vector<DistroRow> rows) {
    std::vector<DistroDetails> details(rows.size());
    std::atomic<std::size_t> next{0};
    // Every slot is written by exactly one reader; the rows keep their list order.
    auto read_rows = [&] {
        for (std::size_t i = next++; i < rows.size(); i = next++)
            details[i] = distribution_details(rows[i].name, true);
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min(rows.size(), kSideBySide);
    for (std::size_t k = 1; k < wanted; ++k) {
        try {
            helpers.emplace_back(read_rows);
        } catch (const std::system_error&) {
            break; // the threads already started, and this one, read the rest
        }
    }
    read_rows();
    for (auto& helper : helpers)
        helper.join();
    return details;
}

} // namespace karv::gui
