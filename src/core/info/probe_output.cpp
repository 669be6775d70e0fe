#include "core/info/probe_output.hpp"
#include "core/text/ascii.hpp"

#include <regex>

namespace karv {
namespace {

using text::is_space;
using text::trim;

// Lines at line feeds, a carriage return at a line's end removed; a last line without a line
// feed counts, the empty piece after a final line feed does not.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i]))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !is_space(line[i]))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<std::uint64_t> parse_u64(std::string_view s) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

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
        auto words = fields(line);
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
        auto f = fields(line);
        if (f.size() < 4)
            continue;
        auto size = parse_u64(f[1]);
        auto used = parse_u64(f[2]);
        auto available = parse_u64(f[3]);
        if (size && used && available)
            return DiskUsage{*size, *used, *available};
    }
    return std::nullopt;
}

} // namespace karv
