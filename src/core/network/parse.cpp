// Reading ports, addresses and netsh's listing of port-proxy rules.

#include "core/network/forward.hpp"
#include "core/text/ascii.hpp"

#include <fmt/format.h>

namespace karv {
namespace {

using text::trim;

// Empty text is no number, which also makes parse_ipv4 refuse an empty part, as in "1..2.3" or
// "1.2.3.".
bool all_digits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

std::string forward_text(const Forward& f) {
    return fmt::format("{}:{} -> {}:{}", f.listen_address, f.listen_port, f.connect_address,
                       f.connect_port);
}

// Adding, querying and deleting the rule all find it by this name, so a changed format would
// orphan existing rules. It holds the port alone: forwards on different listen addresses share one
// rule.
std::string firewall_rule_name(std::uint16_t listen_port) {
    return fmt::format("karv {}", listen_port);
}

Result<std::uint16_t> parse_port(std::string_view text) {
    std::string_view s = trim(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    bool ok = all_digits(s);
    std::uint64_t value = 0;
    for (size_t i = 0; ok && i < s.size(); ++i) {
        value = value * 10 + static_cast<std::uint64_t>(s[i] - '0');
        // Stopping past 32 bits keeps the 64-bit value from wrapping round into the valid range,
        // however long the text. "65536" passes here and fails the range check below; "+0080"
        // gives 80.
        ok = value <= 0xFFFFFFFFull;
    }
    if (!ok || value < 1 || value > 65535)
        return error_message(fmt::format("{}: not a port number", text));
    return static_cast<std::uint16_t>(value);
}

Result<std::string> parse_ipv4(std::string_view text) {
    std::string_view s = trim(text);
    auto fail = [&] { return error_message(fmt::format("{}: not an IPv4 address", text)); };
    if (s.size() > 15)
        return fail();
    int parts = 0;
    size_t start = 0;
    while (true) {
        size_t dot = s.find('.', start);
        std::string_view part =
            s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
        // Refusing leading zeros leaves one spelling per address, so remove_forward can compare
        // addresses as strings. Three digits at most also keep the int below small.
        if (!all_digits(part) || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return fail();
        int value = 0;
        for (char c : part)
            value = value * 10 + (c - '0');
        if (value > 255)
            return fail();
        ++parts;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (parts != 4)
        return fail();
    return std::string(s);
}

std::vector<Forward> parse_portproxy_show(std::string_view text) {
    std::vector<Forward> out;
    for (auto line : text::split_lines(text)) {
        auto f = text::split_fields(line);
        // A rule's row reads address, port, address, port; headings and the ruler fail this test.
        // The digit check is stricter than parse_port, which would take "+80".
        if (f.size() != 4 || !all_digits(f[1]) || !all_digits(f[3]))
            continue;
        auto listen_address = parse_ipv4(f[0]);
        auto connect_address = parse_ipv4(f[2]);
        auto listen_port = parse_port(f[1]);
        auto connect_port = parse_port(f[3]);
        // Four fields with numeric ports may still hold a bad address or a port such as 0; that
        // row is skipped and the rest are still read.
        if (!listen_address || !connect_address || !listen_port || !connect_port)
            continue;
        out.push_back({*listen_address, *listen_port, *connect_address, *connect_port});
    }
    return out;
}

} // namespace karv
