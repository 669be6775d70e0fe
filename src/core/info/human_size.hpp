#pragma once
// Byte counts for people: B, KB, MB, GB, TB in steps of 1024.

#include <cstdint>
#include <string>

namespace karv {

// Bytes and kilobytes without decimals, megabytes and above with two; 1024 TB and more stay TB.
std::string human_size(std::uint64_t bytes);

} // namespace karv
