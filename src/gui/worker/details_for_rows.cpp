#include "gui/worker/executor.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

namespace karv::gui {

namespace {

// Each machine's details are a handful of wsl.exe runs that wait on WSL, not on this process,
// so a refresh reads several machines at once. The bound keeps a long list from starting a
// crowd of wsl.exe processes together.
constexpr std::size_t kSideBySide = 8;

} // namespace

Result<std::vector<DistroDetails>> details_for_rows(std::vector<DistroRow> rows) {
    std::vector<std::optional<Result<DistroDetails>>> slots(rows.size());
    std::atomic<std::size_t> next{0};
    // The registry is read once for the whole list: read per row, the refresh would grow with
    // the square of the machines.
    const DistroRecords registry = read_distro_records();
    // Every slot is written by exactly one reader; the rows keep their list order.
    auto read_rows = [&] {
        for (std::size_t i = next++; i < rows.size(); i = next++)
            slots[i] = distribution_details(rows[i].name, true, registry);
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

    // The first failure in list order is the refresh's failure: a row guessed at would claim
    // what WSL did not say.
    std::vector<DistroDetails> details;
    details.reserve(slots.size());
    for (auto& slot : slots) {
        if (!slot->ok())
            return std::move(*slot).error();
        details.push_back(std::move(**slot));
    }
    return details;
}

} // namespace karv::gui
