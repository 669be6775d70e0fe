#include "core/platform/proxy_environment.hpp"

#include "core/platform/environment.hpp"
#include "core/text/ascii.hpp"

#include <vector>

namespace karv::platform {

namespace {

std::optional<std::string> env_value(std::string_view name) {
    auto value = get_env(name);
    if (!value || text::trim(*value).empty())
        return std::nullopt;
    return std::string(text::trim(*value));
}

// "%XX" escapes decoded; a "%" that starts no escape stays as it is.
std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && text::hex_digit_value(text[i + 1]) >= 0 &&
            text::hex_digit_value(text[i + 2]) >= 0) {
            out += static_cast<char>(text::hex_digit_value(text[i + 1]) * 16 +
                                     text::hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// An IPv4 address in dotted form, or an IPv6 one (which holds a colon, brackets or not).
bool is_ip_address(std::string_view host) {
    if (host.find(':') != std::string_view::npos)
        return true;
    if (host.empty())
        return false;
    for (char c : host)
        if (!(c == '.' || (c >= '0' && c <= '9')))
            return false;
    return true;
}

std::string_view without_brackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

} // namespace

std::optional<ProxyServer> parse_proxy_url(std::string_view url) {
    if (auto scheme = url.find("://"); scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    if (auto slash = url.find('/'); slash != std::string_view::npos)
        url = url.substr(0, slash);
    ProxyServer proxy;
    // The last "@" ends the login: a password may hold an unescaped "@".
    if (auto at = url.rfind('@'); at != std::string_view::npos) {
        std::string_view login = url.substr(0, at);
        url.remove_prefix(at + 1);
        auto colon = login.find(':');
        proxy.username = percent_decoded(login.substr(0, colon));
        if (colon != std::string_view::npos)
            proxy.password = percent_decoded(login.substr(colon + 1));
    }
    if (url.empty() || url.front() == ':')
        return std::nullopt;
    proxy.address = std::string(url);
    return proxy;
}

bool no_proxy_matches(std::string_view list, std::string_view host) {
    std::string name = text::lower(without_brackets(host));
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    bool ip = is_ip_address(name);
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = list.find(',', start);
        if (end == std::string_view::npos)
            end = list.size();
        std::string entry =
            text::lower(without_brackets(text::trim(list.substr(start, end - start))));
        start = end + 1;
        if (entry == "*")
            return true;
        if (!ip && !entry.empty() && entry.front() == '.')
            entry.erase(0, 1);
        if (entry.empty())
            continue;
        if (name == entry)
            return true;
        if (!ip && name.size() > entry.size() && name.ends_with(entry) &&
            name[name.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

std::optional<ProxyServer> environment_proxy(bool secure, std::string_view host) {
    std::vector<std::string_view> names = {"ALL_PROXY", "all_proxy"};
    if (secure)
        names.insert(names.end(), {"HTTPS_PROXY", "https_proxy"});
    else
        names.insert(names.end(), {"HTTP_PROXY", "http_proxy"});
    std::optional<ProxyServer> proxy;
    for (auto name : names) {
        if (auto value = env_value(name)) {
            proxy = parse_proxy_url(*value);
            break;
        }
    }
    if (!proxy)
        return std::nullopt;
    auto bypass = env_value("NO_PROXY");
    if (!bypass)
        bypass = env_value("no_proxy");
    if (bypass && no_proxy_matches(*bypass, host))
        return std::nullopt;
    return proxy;
}

} // namespace karv::platform
