/*
 * Implements the loopback sockets on POSIX file descriptors, which travel as SocketHandle and are
 * cast back by fd_of. Only opening the listener throws; later failures show in return values or
 * end a send early.
 */
#include "support/loopback_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace karv::test {

namespace {

int fd_of(SocketHandle socket) {
    return static_cast<int>(socket);
}

} // namespace

LoopbackListener listen_on_loopback() {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then writes the chosen one back into
    // address.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    return {static_cast<SocketHandle>(listener), ntohs(address.sin_port)};
}

std::optional<SocketHandle> accept_within(SocketHandle listener, std::chrono::milliseconds wait) {
    pollfd p{fd_of(listener), POLLIN, 0};
    // A timeout (0) and an error (negative) both count as no connection.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0)
        return std::nullopt;
    // An accepted socket does not take over the listener's close-on-exec flag, so it is asked for
    // again.
    int fd = ::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return static_cast<SocketHandle>(fd);
}

long receive_some(SocketHandle connection, char* buffer, std::size_t size) {
    return static_cast<long>(::recv(fd_of(connection), buffer, size, 0));
}

void send_all(SocketHandle connection, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test program. A send may take only part of the bytes, hence the loop.
        ssize_t n = ::send(fd_of(connection), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void close_connection(SocketHandle connection) {
    ::shutdown(fd_of(connection), SHUT_RDWR);
    ::close(fd_of(connection));
}

void close_listener(SocketHandle listener) {
    ::close(fd_of(listener));
}

} // namespace karv::test
