#pragma once
// The label block that `info` prints for one distribution.

#include "cli/table.hpp"
#include "core/info/details.hpp"

#include <cstdint>

namespace karv::cli {

// Used over size as a whole percentage, rounded up and at most 100; 0 for a size of 0.
std::uint64_t used_percent(std::uint64_t used, std::uint64_t size);

Pairs info_pairs(const DistroDetails& details);

} // namespace karv::cli
