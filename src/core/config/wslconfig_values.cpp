/*
 * Checks one setting's value and returns an error text that starts with the key. An empty value is
 * refused for every key; after that only memory and processors have rules of their own.
 */
#include "core/config/wslconfig_values.hpp"

#include "core/text/ascii.hpp"

#include <array>
#include <fmt/format.h>

namespace karv {

namespace {

// "8GB" splits into one digit and the unit "gb". "8" leaves an empty unit and "1.5GB" the unit
// ".5gb", so both are refused.
bool is_memory_size(std::string_view value) {
    std::size_t digits = 0;
    while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9')
        ++digits;
    if (digits == 0)
        return false;
    std::string unit = text::lower(value.substr(digits));
    constexpr std::array<std::string_view, 5> units = {"b", "kb", "mb", "gb", "tb"};
    for (auto known : units)
        if (unit == known)
            return true;
    return false;
}

} // namespace

Status check_wslconfig_value(std::string_view key, std::string_view value) {
    if (value.empty())
        return error_message(fmt::format("{}: an empty value is not a setting WSL reads", key));
    if (key == "memory" && !is_memory_size(value))
        return error_message(fmt::format("memory: {} is not a size WSL reads — a whole number "
                                         "with the unit B, KB, MB, GB or TB, such as 8GB",
                                         value));
    if (key == "processors") {
        auto count = text::parse_decimal(value, 0xFFFFFFFFu);
        // Zero parses as a number, so it needs its own test beside the failed parse.
        if (!count || *count == 0)
            return error_message(fmt::format(
                "processors: {} is not a processor count WSL accepts — give 1 or more", value));
    }
    return success();
}

} // namespace karv
