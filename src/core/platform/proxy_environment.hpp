#pragma once
// The proxy that the environment names for a download, read as other HTTP clients read it:
// ALL_PROXY, all_proxy, then HTTPS_PROXY, https_proxy (HTTPS) or HTTP_PROXY, http_proxy (HTTP),
// the first that is set and not blank; NO_PROXY (else no_proxy) lists the hosts that bypass
// it. The WinHTTP backend needs this; libcurl reads the same variables by itself.

#include <optional>
#include <string>
#include <string_view>

namespace karv::platform {

struct ProxyServer {
    std::string address; // "host:port" (or "host"), as WinHTTP takes a named proxy
    // The login of the URL's user part, percent-decoded; empty when the URL has none.
    std::string username;
    std::string password;
};

// The parts of a proxy URL "[scheme://][user[:password]@]host[:port][/...]"; none when it names
// no host.
std::optional<ProxyServer> parse_proxy_url(std::string_view url);

// True when the comma-separated NO_PROXY list names the host: an entry "*" names every host;
// any other entry names that host and every host inside it as a domain ("example.com" and
// ".example.com" both name example.com and www.example.com, not notexample.com). Letter case
// and blanks around entries do not count; an IP address is named only by itself.
bool no_proxy_matches(std::string_view list, std::string_view host);

// The proxy for a request to the host; none when no variable names one or NO_PROXY lists the
// host.
std::optional<ProxyServer> environment_proxy(bool secure, std::string_view host);

} // namespace karv::platform
