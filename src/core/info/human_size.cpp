/*
 * Writes a byte count as short text, dividing by 1024 until the value fits its unit.
 */
#include "core/info/human_size.hpp"

#include <array>
#include <fmt/format.h>

namespace karv {

std::string human_size(std::uint64_t bytes) {
    double x = static_cast<double>(bytes);
    if (bytes < 1024)
        return fmt::format("{:.0f} B", x);
    x /= 1024;
    // The unit is chosen before rounding: 1048575 bytes give "1024 KB", not "1.00 MB".
    if (x < 1024)
        return fmt::format("{:.0f} KB", x);
    constexpr std::array<const char*, 3> units = {"MB", "GB", "TB"};
    for (std::size_t i = 0; i < units.size(); ++i) {
        x /= 1024;
        if (x < 1024 || i + 1 == units.size())
            return fmt::format("{:.2f} {}", x, units[i]);
    }
    return {}; // not reached: the last unit takes every size
}

} // namespace karv
