// The loopback HTTP server of the download tests on Winsock, for the Windows build's tests
// (WinHTTP against 127.0.0.1). Same behaviour as the POSIX one.

#include "support/http_server.hpp"

#include "support/http_request.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace karv::test {

// State shared by the server object, the accept thread and one thread per connection. Each thread
// holds a shared_ptr to it, and the mutex guards the routes, the counters, the login and the
// connection list.
struct HttpServer::State {
    SOCKET listener = INVALID_SOCKET;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    mutable std::mutex mutex;
    // Wakes the handlers that hold a stalled response open, once stopping is set.
    std::condition_variable stopped;
    std::map<std::string, HttpRoute> routes;
    std::map<std::string, int> counts;
    int total = 0;
    int proxied = 0;
    std::optional<std::string> proxy_login;
    std::vector<std::thread> connections;
};

namespace {

// Winsock is started once for the process and left running.
void start_winsock() {
    // The static's initializer runs once even when threads race here, and a failed start is
    // remembered, so later calls throw too.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("WSAStartup failed");
}

// send may take only part of the bytes, so the rest is offered again until nothing is left. A
// failed send ends it silently, since a client may hang up early.
void send_all(SOCKET s, std::string_view bytes) {
    while (!bytes.empty()) {
        int n = ::send(s, bytes.data(), static_cast<int>(bytes.size()), 0);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The request's head, or empty when no request head arrived.
std::string read_request_head(SOCKET s) {
    std::string head;
    char buffer[4096];
    // The blank line may be split across two reads, so the search covers all that has arrived, not
    // just the last piece.
    while (head.find("\r\n\r\n") == std::string::npos) {
        int n = ::recv(s, buffer, sizeof buffer, 0);
        if (n <= 0)
            return {};
        head.append(buffer, static_cast<std::size_t>(n));
    }
    // The blank line and anything after it are dropped.
    return head.substr(0, head.find("\r\n\r\n"));
}

// Answers one request and closes the connection. Counting and route lookup happen under the lock,
// sending happens without it, so a slow client does not hold up the others.
void handle(const std::shared_ptr<HttpServer::State>& state, SOCKET s) {
    auto request = parse_request_head(read_request_head(s));
    std::string path = request ? request->path : "";
    HttpRoute route;
    bool refused = false;
    {
        std::lock_guard lock(state->mutex);
        // Counted before any answer is sent, so refused and unknown paths count too. A request
        // that did not parse counts under the empty path.
        ++state->total;
        ++state->counts[path];
        if (request && request->proxied) {
            ++state->proxied;
            // Only proxied requests are checked, and only once a login has been required.
            refused = state->proxy_login && request->proxy_authorization != state->proxy_login;
        }
        auto it = state->routes.find(path);
        // A copy, so that serve() can replace the route while this response is still being sent.
        if (it != state->routes.end())
            route = it->second;
        else
            route = HttpRoute{404, "not found\n"};
    }
    if (refused) {
        send_all(s, proxy_login_required_response());
        ::shutdown(s, SD_BOTH);
        ::closesocket(s);
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + reason(route.status) +
                       "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
    // The length is that of the whole body even if less is sent: with 10 bytes and cut_after 4,
    // the header says 10 and the connection closes after 4. length_text replaces the number with
    // any text.
    if (route.send_length)
        head += "Content-Length: " + route.length_text.value_or(std::to_string(route.body.size())) +
                "\r\n";
    head += "\r\n";
    send_all(s, head);

    std::string_view body = route.body;
    if (route.cut_after)
        body = body.substr(0, *route.cut_after);
    if (route.stall_after)
        body = body.substr(0, *route.stall_after);
    send_all(s, body);
    // A stalled response keeps its connection open, without closing or sending more, until the
    // server is destroyed.
    if (route.stall_after) {
        std::unique_lock lock(state->mutex);
        state->stopped.wait(lock, [&] { return state->stopping.load(); });
    }
    ::shutdown(s, SD_BOTH);
    ::closesocket(s);
}

void accept_loop(const std::shared_ptr<HttpServer::State>& state) {
    while (!state->stopping) {
        // select overwrites the set, so it is rebuilt on each round.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(state->listener, &readable);
        // 50 ms, the longest an idle loop takes to notice stopping.
        timeval wait{0, 50 * 1000};
        if (::select(0, &readable, nullptr, nullptr, &wait) <= 0)
            continue;
        SOCKET s = ::accept(state->listener, nullptr, nullptr);
        if (s == INVALID_SOCKET)
            continue;
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
        // Held while the thread is added, because the destructor takes the list under the same
        // lock.
        std::lock_guard lock(state->mutex);
        state->connections.emplace_back([state, s] { handle(state, s); });
    }
}

} // namespace

HttpServer::HttpServer() : state_(std::make_shared<State>()) {
    start_winsock();
    // Not inheritable: a child started meanwhile must not keep the port open.
    state_->listener =
        ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (state_->listener == INVALID_SOCKET)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one.
    address.sin_port = 0;
    int size = sizeof address;
    if (::bind(state_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(state_->listener, 16) != 0 ||
        ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    state_->port = ntohs(address.sin_port);
    state_->acceptor = std::thread([state = state_] { accept_loop(state); });
}

// The order matters: set stopping, wake stalled handlers, join the acceptor so that no connection
// can be added, then join the connections.
HttpServer::~HttpServer() {
    {
        // Setting the flag under the lock keeps a handler from missing the wakeup between its
        // check and its wait.
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->stopped.notify_all();
    state_->acceptor.join();
    // Joined from a local list without the lock, since handlers still need the mutex to finish.
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(state_->mutex);
        connections.swap(state_->connections);
    }
    for (auto& connection : connections)
        connection.join();
    ::closesocket(state_->listener);
}

void HttpServer::serve(const std::string& path, HttpRoute route) {
    std::lock_guard lock(state_->mutex);
    state_->routes[path] = std::move(route);
}

std::string HttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
}

int HttpServer::requests(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->counts.find(path);
    return it == state_->counts.end() ? 0 : it->second;
}

int HttpServer::total_requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->total;
}

void HttpServer::require_proxy_login(const std::string& user, const std::string& password) {
    std::lock_guard lock(state_->mutex);
    // Kept in encoded form, ready to compare with what a request sends.
    state_->proxy_login = basic_credentials(user, password);
}

int HttpServer::proxied_requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->proxied;
}

// The same listener plays the proxy, so its own URL is the address.
std::string HttpServer::proxy_address() const {
    return url();
}

} // namespace karv::test
