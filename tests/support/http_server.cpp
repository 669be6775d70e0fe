/*
 * Accepts connections on one thread and answers each on a thread of its own. All of them share one
 * State, which holds the routes and counters and which each thread keeps alive through a
 * shared_ptr. Tests change routes and read counters while requests are running, so both sides take
 * the same mutex. Shutdown sets a flag, wakes stalled responses and joins every thread before the
 * listener closes.
 */
#include "support/http_server.hpp"

#include "support/http_request.hpp"
#include "support/loopback_socket.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace karv::test {

struct HttpServer::State {
    SocketHandle listener = 0;
    int port = 0;
    // Atomic because the accept loop reads it without taking the mutex.
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    // Guards the members below it. The listener and port need no lock: they are set before the
    // acceptor starts and stay unchanged while it runs.
    mutable std::mutex mutex;
    std::condition_variable stopped;
    std::map<std::string, HttpRoute> routes;
    std::map<std::string, int> counts;
    int total = 0;
    int proxied = 0;
    std::optional<std::string> proxy_login;
    // Finished threads stay here too, until the destructor joins them.
    std::vector<std::thread> connections;
};

namespace {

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
std::string read_request_head(SocketHandle connection) {
    std::string head;
    char buffer[4096];
    // The blank line may be split between two receives, so the whole text is searched each time.
    // Bytes after it are dropped.
    while (head.find("\r\n\r\n") == std::string::npos) {
        long n = receive_some(connection, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        head.append(buffer, static_cast<std::size_t>(n));
    }
    return head.substr(0, head.find("\r\n\r\n"));
}

void handle(const std::shared_ptr<HttpServer::State>& state, SocketHandle connection) {
    auto request = parse_request_head(read_request_head(connection));
    // A connection that sent no usable request is still counted, under the empty path.
    std::string path = request ? request->path : "";
    HttpRoute route;
    bool refused = false;
    {
        // The route is copied under the lock, so serve can replace it meanwhile and a slow client
        // does not hold up other requests.
        std::lock_guard lock(state->mutex);
        ++state->total;
        ++state->counts[path];
        if (request && request->proxied) {
            ++state->proxied;
            // A missing header is an empty optional, which never equals the required login, so it
            // is refused like a wrong one. Direct requests do not get here.
            refused = state->proxy_login && request->proxy_authorization != state->proxy_login;
        }
        auto it = state->routes.find(path);
        if (it != state->routes.end())
            route = it->second;
        else
            route = HttpRoute{404, "not found\n"};
    }
    if (refused) {
        send_all(connection, proxy_login_required_response());
        close_connection(connection);
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + reason(route.status) +
                       "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
    // The length comes from the full body, before any cut: a body of 10 bytes with cut_after 4
    // announces 10 and sends 4, which the client sees as a broken download.
    if (route.send_length)
        head += "Content-Length: " + route.length_text.value_or(std::to_string(route.body.size())) +
                "\r\n";
    head += "\r\n";
    send_all(connection, head);

    std::string_view body = route.body;
    if (route.cut_after)
        body = body.substr(0, *route.cut_after);
    // When both limits are set the smaller one applies, and a limit beyond the body's size sends
    // all of it.
    if (route.stall_after)
        body = body.substr(0, *route.stall_after);
    send_all(connection, body);
    if (route.stall_after) {
        std::unique_lock lock(state->mutex);
        state->stopped.wait(lock, [&] { return state->stopping.load(); });
    }
    close_connection(connection);
}

void accept_loop(const std::shared_ptr<HttpServer::State>& state) {
    while (!state->stopping) {
        // The short wait bounds how long the destructor waits for this loop to notice the stop
        // flag.
        auto connection = accept_within(state->listener, std::chrono::milliseconds(50));
        if (!connection)
            continue;
        std::lock_guard lock(state->mutex);
        state->connections.emplace_back([state, c = *connection] { handle(state, c); });
    }
}

} // namespace

HttpServer::HttpServer() : state_(std::make_shared<State>()) {
    auto listener = listen_on_loopback();
    state_->listener = listener.socket;
    state_->port = listener.port;
    state_->acceptor = std::thread([state = state_] { accept_loop(state); });
}

// The acceptor is joined first, because until then it may still add connection threads to the
// list.
HttpServer::~HttpServer() {
    {
        std::lock_guard lock(state_->mutex);
        // Set under the mutex so that a stalled handler cannot check the flag, miss the
        // notification and then sleep forever.
        state_->stopping = true;
    }
    state_->stopped.notify_all();
    state_->acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(state_->mutex);
        // Handlers need the mutex to finish, so joining them while holding it would deadlock; the
        // list is moved out first.
        connections.swap(state_->connections);
    }
    for (auto& connection : connections)
        connection.join();
    close_listener(state_->listener);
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
    // A lookup with find leaves the map unchanged; a path never requested counts as 0.
    auto it = state_->counts.find(path);
    return it == state_->counts.end() ? 0 : it->second;
}

int HttpServer::total_requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->total;
}

void HttpServer::require_proxy_login(const std::string& user, const std::string& password) {
    std::lock_guard lock(state_->mutex);
    // Stored in the form the header carries, ready for direct comparison; a second call replaces
    // the login.
    state_->proxy_login = basic_credentials(user, password);
}

int HttpServer::proxied_requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->proxied;
}

std::string HttpServer::proxy_address() const {
    return url();
}

} // namespace karv::test
