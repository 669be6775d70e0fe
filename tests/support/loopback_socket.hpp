#pragma once
// The sockets of the loopback test server, one implementation per platform: a listener on
// 127.0.0.1 at an ephemeral port and the connections it accepts, none of them inherited by the
// child processes a test starts meanwhile (they would keep the port open).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace karv::test {

// A socket as the platform numbers it: a file descriptor, or a Winsock SOCKET.
using SocketHandle = std::uintptr_t;

struct LoopbackListener {
    SocketHandle socket;
    int port;
};

// Throws when no socket can listen on 127.0.0.1.
LoopbackListener listen_on_loopback();

// The next connection, or none when none arrived within `wait`.
std::optional<SocketHandle> accept_within(SocketHandle listener, std::chrono::milliseconds wait);

// The bytes received into `buffer`: 0 once the peer has closed, negative on an error.
long receive_some(SocketHandle connection, char* buffer, std::size_t size);

// Sends every byte unless the connection fails first.
void send_all(SocketHandle connection, std::string_view bytes);

// Shuts both directions of a connection down and closes it.
void close_connection(SocketHandle connection);

void close_listener(SocketHandle listener);

} // namespace karv::test
