#pragma once
// How full a file system is, as the command line and the window both show it.

#include <cstdint>

namespace karv {

// Used over size as a whole percentage, rounded up and at most 100; 0 for a size of 0.
std::uint64_t used_percent(std::uint64_t used, std::uint64_t size);

} // namespace karv
