#pragma once
// The label block that `info` prints for one distribution.

#include "cli/table.hpp"
#include "core/info/details.hpp"
#include "core/info/used_percent.hpp"

#include <cstdint>

namespace karv::cli {

Pairs info_pairs(const DistroDetails& details);

} // namespace karv::cli
