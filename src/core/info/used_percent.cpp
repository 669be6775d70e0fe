#include "core/info/used_percent.hpp"

namespace karv {

std::uint64_t used_percent(std::uint64_t used, std::uint64_t size) {
    if (size == 0)
        return 0;
    // 100 x used needs more than 64 bits for the largest counts.
    unsigned __int128 scaled = static_cast<unsigned __int128>(used) * 100;
    unsigned __int128 percent = (scaled + size - 1) / size;
    return percent > 100 ? 100 : static_cast<std::uint64_t>(percent);
}

} // namespace karv
