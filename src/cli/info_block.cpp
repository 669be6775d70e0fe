#include "cli/info_block.hpp"

#include "core/info/human_size.hpp"
#include "core/lifecycle/file_io.hpp"

#include <fmt/format.h>

namespace karv::cli {

Pairs info_pairs(const DistroDetails& details) {
    auto yes_no = [](bool value) { return std::string(value ? "yes" : "no"); };
    Pairs pairs;
    pairs.emplace_back("Name", details.is_default ? details.name + " (default)" : details.name);
    pairs.emplace_back("State", details.running ? "Running" : "Stopped");
    pairs.emplace_back("WSL version", std::to_string(details.version));
    pairs.emplace_back("Managed by karv", yes_no(details.managed));
    pairs.emplace_back("From the Store", yes_no(details.from_store));
    if (details.release)
        pairs.emplace_back("Release", *details.release);
    if (details.ipv4)
        pairs.emplace_back("Address", *details.ipv4);
    if (details.disk) {
        pairs.emplace_back("Disk", path_text(*details.disk));
        pairs.emplace_back("Disk size",
                           human_size(details.disk_size) + (details.sparse ? "" : " (not sparse)"));
    }
    if (details.usage)
        pairs.emplace_back("Used inside",
                           fmt::format("{} of {} ({}%)", human_size(details.usage->used),
                                       human_size(details.usage->size),
                                       used_percent(details.usage->used, details.usage->size)));
    pairs.emplace_back("Default user id", std::to_string(details.default_uid));
    return pairs;
}

} // namespace karv::cli
