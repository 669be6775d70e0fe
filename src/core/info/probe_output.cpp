#include "core/info/probe_output.hpp"

#include "core/text/ascii.hpp"

#include <regex>

namespace karv {
namespace {

using text::split_lines;
using text::trim;

const std::regex& inet_re() {
    static const std::regex re(R"(^\s*inet\s+(\d+\.\d+\.\d+\.\d+)/\d+)");
    return re;
}

// "2: eth0@if5: <BROADCAST,...>" starts the lines of one interface; none for other lines.
std::optional<std::string_view> interface_header(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    if (i == 0 || i >= line.size() || line[i] != ':')
        return std::nullopt;
    auto rest = trim(line.substr(i + 1));
    auto end = rest.find_first_of(":@ \t");
    return rest.substr(0, end);
}

bool is_loopback_interface(std::string_view name) {
    return name == "lo" || name.starts_with("lo:");
}

} // namespace

std::optional<std::string> os_release_pretty_name(std::string_view text) {
    for (auto line : split_lines(text)) {
        auto eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)) != "PRETTY_NAME")
            continue;
        auto value = trim(line.substr(eq + 1));
        while (!value.empty() && value.front() == '"')
            value.remove_prefix(1);
        while (!value.empty() && value.back() == '"')
            value.remove_suffix(1);
        return std::string(value);
    }
    return std::nullopt;
}

std::vector<std::string> ipv4_addresses(std::string_view text) {
    std::vector<std::string> out;
    std::string_view interface;
    for (auto line : split_lines(text)) {
        if (auto header = interface_header(line)) {
            interface = *header;
            continue;
        }
        std::match_results<std::string_view::const_iterator> m;
        if (!std::regex_search(line.begin(), line.end(), m, inet_re()))
            continue;
        // The label closes the line; it names the interface also without a header line.
        auto words = text::split_fields(line);
        if (is_loopback_interface(interface) || is_loopback_interface(words.back()))
            continue;
        std::string address = m[1].str();
        if (address.starts_with("127."))
            continue;
        out.push_back(std::move(address));
    }
    return out;
}

std::optional<DiskUsage> parse_df(std::string_view text) {
    for (auto line : split_lines(text)) {
        auto f = text::split_fields(line);
        if (f.size() < 4)
            continue;
        auto size = text::parse_decimal(f[1], UINT64_MAX);
        auto used = text::parse_decimal(f[2], UINT64_MAX);
        auto available = text::parse_decimal(f[3], UINT64_MAX);
        if (size && used && available)
            return DiskUsage{*size, *used, *available};
    }
    return std::nullopt;
}

} // namespace karv
