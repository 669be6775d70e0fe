#pragma once
// A loopback HTTP/1.1 server for download tests: 127.0.0.1 only, an ephemeral port, one thread
// per connection, started by the constructor and stopped by the destructor. It serves the
// configured paths (404 for every other), can leave out or falsify content-length, cut a body
// short or stall in the middle of it, and counts the requests of each path. It also answers as
// a forward proxy: a request in absolute form ("GET http://any.host/path") is served by its path,
// and after require_proxy_login only when it carries that Basic login (else 407).

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace karv::test {

struct HttpRoute {
    int status = 200;
    std::string body;
    // Content-Length header: sent with the body's size unless `send_length` is false; the text
    // replaces the value when given.
    bool send_length = true;
    std::optional<std::string> length_text;
    // Send only this many body bytes and then close the connection.
    std::optional<std::size_t> cut_after;
    // Send this many body bytes and then keep the connection open, silent, until the server
    // stops.
    std::optional<std::size_t> stall_after;
};

class HttpServer {
  public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void serve(const std::string& path, HttpRoute route);
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(std::string_view path = "") const;
    int requests(const std::string& path) const;
    int total_requests() const;

    // From now on a request that comes through it as a proxy needs this Basic login.
    void require_proxy_login(const std::string& user, const std::string& password);
    // Requests that came in absolute form, with or without the login.
    int proxied_requests() const;
    // "http://127.0.0.1:<port>", the address a client uses it as a proxy by.
    std::string proxy_address() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

} // namespace karv::test
