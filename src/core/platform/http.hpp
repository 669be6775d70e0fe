#pragma once
// HTTP(S) GET as a stream: send the request, wait for the response head, then pull the body in
// pieces. libcurl on posix, WinHTTP on Windows; both take the proxy from the environment alone
// (ALL_PROXY, HTTPS_PROXY, HTTP_PROXY, NO_PROXY), with the login of its URL.

#include "core/error.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace karv::platform {

struct HttpOptions {
    // Limit for establishing the connection.
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(60)};
    // Longest wait for the next byte (of the head or the body) before the transfer fails.
    std::chrono::milliseconds stall_timeout{std::chrono::seconds(60)};
};

// One GET whose response head has arrived with a status below 400 (redirects followed).
class HttpStream {
  public:
    HttpStream(HttpStream&&) noexcept;
    HttpStream& operator=(HttpStream&&) noexcept;
    ~HttpStream();

    // Sends the request and waits for the response head. The error (variant Process) carries the
    // client's own description of the failure alone: an unusable URL, resolution, connection,
    // TLS, proxy, a stall, or a status from 400 to 599 (the text names the status).
    static Result<HttpStream> open(std::string_view url, const HttpOptions& options = {});

    std::uint32_t status() const;
    // The raw text of a response header (name compared without letter case); none when absent.
    std::optional<std::string> header(std::string_view name) const;

    // Reads the next body bytes into the buffer: the count read, 0 at the end of the body. The
    // error (variant Process) is the client's text: a broken or truncated transfer, or a stall.
    Result<std::size_t> read(std::span<std::byte> buffer);

    struct Impl;

  private:
    explicit HttpStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A small text resource (a checksum list) read whole; at most `limit` bytes are accepted.
Result<std::string> http_get_text(std::string_view url, const HttpOptions& options = {},
                                  std::size_t limit = 4 * 1024 * 1024);

} // namespace karv::platform
