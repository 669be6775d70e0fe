/*
 * Reads the request line and the proxy login out of a request head, and builds the matching login
 * text and the 407 answer. The parsed header value and the result of basic_credentials have the
 * same form, so a server can compare them as plain strings.
 */
#include "support/http_request.hpp"

#include "core/text/ascii.hpp"

namespace karv::test {

std::optional<RequestHead> parse_request_head(std::string_view head) {
    auto line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    auto first = line.find(' ');
    auto second = line.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
        return std::nullopt;
    RequestHead request;
    std::string_view target = line.substr(first + 1, second - first - 1);
    if (auto scheme = target.find("://"); scheme != std::string_view::npos) {
        request.proxied = true;
        auto slash = target.find('/', scheme + 3);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    request.path = std::string(target);

    std::size_t start = line_end == std::string_view::npos ? head.size() : line_end + 2;
    while (start < head.size()) {
        auto end = head.find("\r\n", start);
        // The head ends before the blank line, so the last header has no line break of its own.
        if (end == std::string_view::npos)
            end = head.size();
        std::string_view header = head.substr(start, end - start);
        start = end + 2;
        auto colon = header.find(':');
        if (colon == std::string_view::npos)
            continue;
        // Header names ignore case, but the value keeps its case because Base64 depends on it. If
        // the header is repeated, the last one wins.
        if (text::lower(text::trim(header.substr(0, colon))) == "proxy-authorization")
            request.proxy_authorization = std::string(text::trim(header.substr(colon + 1)));
    }
    return request;
}

// Packs three bytes into 24 bits and writes them as four 6-bit letters: "a:b" gives 24, 19, 41,
// 34, hence "YTpi". A short last group is padded, so "a:" gives "YTo=".
std::string basic_credentials(std::string_view user, std::string_view password) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string plain = std::string(user) + ":" + std::string(password);
    std::string out = "Basic ";
    for (std::size_t i = 0; i < plain.size(); i += 3) {
        // Without the cast, a byte above 0x7F could be negative as a char and spoil the other bits
        // of the chunk.
        unsigned chunk = static_cast<unsigned char>(plain[i]) << 16;
        if (i + 1 < plain.size())
            chunk |= static_cast<unsigned char>(plain[i + 1]) << 8;
        if (i + 2 < plain.size())
            chunk |= static_cast<unsigned char>(plain[i + 2]);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += i + 1 < plain.size() ? alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < plain.size() ? alphabet[chunk & 63] : '=';
    }
    return out;
}

std::string proxy_login_required_response() {
    const std::string body = "proxy login required\n";
    return "HTTP/1.1 407 Proxy Authentication Required\r\n"
           "Proxy-Authenticate: Basic realm=\"karv-test\"\r\n"
           "Connection: close\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace karv::test
