#pragma once
// The request head as the loopback servers read it, and the proxy login they can demand: a
// request in absolute form ("GET http://host/path") came through a proxy, and a server that
// requires a proxy login answers it 407 unless it carries the Basic credentials.

#include <optional>
#include <string>
#include <string_view>

namespace karv::test {

struct RequestHead {
    std::string path;     // the target's path (the host part of an absolute form removed)
    bool proxied = false; // the target came in absolute form, as a client sends it to a proxy
    std::optional<std::string> proxy_authorization;
};

// The head of the request (the text before the blank line); none when it holds no request line.
std::optional<RequestHead> parse_request_head(std::string_view head);

// "Basic " and the Base64 of "user:password", as the Proxy-Authorization header carries them.
std::string basic_credentials(std::string_view user, std::string_view password);

// The whole 407 response that asks for a Basic proxy login.
std::string proxy_login_required_response();

} // namespace karv::test
