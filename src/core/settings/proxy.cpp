#include "core/settings/proxy.hpp"

namespace karv {

std::string percent_encode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string proxy_url(const Proxy& proxy) {
    std::string url = "http://";
    if (!proxy.username.empty())
        url += percent_encode(proxy.username) + ":" + percent_encode(proxy.password) + "@";
    url += proxy.host + ":" + proxy.port;
    return url;
}

platform::EnvList proxy_environment(const Settings& settings) {
    const Proxy& proxy = settings.proxy;
    if (!proxy.enabled || proxy.host.empty() || proxy.port.empty())
        return {};
    std::string url = proxy_url(proxy);
    platform::EnvList env{
        {"HTTP_PROXY", url}, {"http_proxy", url}, {"HTTPS_PROXY", url}, {"https_proxy", url}};
    if (!proxy.no_proxy.empty()) {
        env.emplace_back("NO_PROXY", proxy.no_proxy);
        env.emplace_back("no_proxy", proxy.no_proxy);
    }
    return env;
}

std::string start_directory(std::string_view name) {
    Settings settings = load_settings();
    auto it = settings.directories.find(std::string(name));
    return it != settings.directories.end() ? it->second : "~";
}

} // namespace karv
