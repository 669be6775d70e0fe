#include "support/loopback_socket.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

namespace karv::test {

namespace {

SOCKET socket_of(SocketHandle socket) {
    return static_cast<SOCKET>(socket);
}

// Winsock is started once for the process and left running.
void start_winsock() {
    // A failed start is remembered, so each later call throws as well.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("WSAStartup failed");
}

} // namespace

LoopbackListener listen_on_loopback() {
    start_winsock();
    SOCKET listener =
        ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (listener == INVALID_SOCKET)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The system picks a free port, which getsockname reads back for the caller.
    address.sin_port = 0;
    int size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    return {static_cast<SocketHandle>(listener), ntohs(address.sin_port)};
}

// Gives no connection when the wait runs out or when select or accept fails.
std::optional<SocketHandle> accept_within(SocketHandle listener, std::chrono::milliseconds wait) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_of(listener), &readable);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    // Whole seconds and the remaining microseconds: 1500 ms becomes 1 and 500000.
    timeval timeout{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
    if (::select(0, &readable, nullptr, nullptr, &timeout) <= 0)
        return std::nullopt;
    SOCKET s = ::accept(socket_of(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return std::nullopt;
    // Keeps child processes from inheriting the connection and holding it open after this side
    // closes it.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<SocketHandle>(s);
}

// As recv reports it: 0 when the peer has closed its side, negative on an error.
long receive_some(SocketHandle connection, char* buffer, std::size_t size) {
    return ::recv(socket_of(connection), buffer, static_cast<int>(size), 0);
}

// Repeats after partial sends and gives up silently when one fails.
void send_all(SocketHandle connection, std::string_view bytes) {
    while (!bytes.empty()) {
        int n = ::send(socket_of(connection), bytes.data(), static_cast<int>(bytes.size()), 0);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void close_connection(SocketHandle connection) {
    ::shutdown(socket_of(connection), SD_BOTH);
    ::closesocket(socket_of(connection));
}

void close_listener(SocketHandle listener) {
    ::closesocket(socket_of(listener));
}

} // namespace karv::test
