// IPv4 sockets for the engine's TCP client and ping: blocking connect,
// sends that never raise SIGPIPE, readiness polling, and an ICMP echo over
// an unprivileged datagram socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::net {

// address is the IPv4 address as stored in memory (network order), port
// in host order. The socket descriptor, or -1.
int connectTcp(uint32_t address, uint16_t port);
void closeSocket(int fd);
// Sends all n bytes; false on an error or a closed peer.
bool sendAll(int fd, const void* data, std::size_t n);
// Reads up to n bytes: the count, 0 at the end of the stream, -1 on an
// error; without blocking, -2 when nothing is waiting.
long receive(int fd, void* buffer, std::size_t n, bool block);
// Whether the socket becomes readable within ms milliseconds.
bool waitReadable(int fd, int ms);
// The local address (network order) and port (host order) of a connection.
bool localAddress(int fd, uint32_t& address, uint16_t& port);

// Sends one echo request (64 bytes of 0xAA) to host and waits up to
// timeoutMs for the reply; true with the replying address in dotted form.
// permitted is false when the system refuses unprivileged ICMP sockets.
bool icmpEcho(const std::string& host, int timeoutMs, std::string& replyAddress, bool& permitted);

} // namespace plat::net
