/*
 * Wraps IPv4 socket calls so that callers get descriptors, counts and booleans. A descriptor from
 * connectTcp belongs to the caller, who passes it to sendAll, receive, waitReadable and
 * localAddress and ends with closeSocket. icmpEcho stands apart: it opens and closes a socket of
 * its own and shares only waitReadable. No state is kept between calls.
 */
#include "platform/net/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat::net {

int connectTcp(uint32_t address, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Accepts -1, so the result of a failed connectTcp may be passed in.
void closeSocket(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// send may take only part: if 600 of 1000 bytes go out, the loop continues with the other 400.
// After false, some bytes may already have been sent.
bool sendAll(int fd, const void* data, std::size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += sent;
        n -= std::size_t(sent);
    }
    return true;
}

long receive(int fd, void* buffer, std::size_t n, bool block)
{
    for (;;) {
        // MSG_DONTWAIT affects this call alone and leaves the descriptor's own mode unchanged.
        const ssize_t got = ::recv(fd, buffer, n, block ? 0 : MSG_DONTWAIT);
        if (got >= 0)
            return long(got);
        if (errno == EINTR)
            continue;
        if (!block && (errno == EAGAIN || errno == EWOULDBLOCK))
            return -2;
        return -1;
    }
}

bool waitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    // A hang-up or socket error also counts as readable; the following receive then reports it.
    return r > 0;
}

bool localAddress(int fd, uint32_t& address, uint16_t& port)
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET)
        return false;
    address = local.sin_addr.s_addr;
    port = ntohs(local.sin_port);
    return true;
}

bool icmpEcho(const std::string& host, int timeoutMs, std::string& replyAddress, bool& permitted)
{
    // Set first, so that an unknown host is not mistaken for a refused socket.
    permitted = true;
    if (host.empty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    // Copied out because the list is freed next.
    sockaddr_in target = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        permitted = !(errno == EACCES || errno == EPERM || errno == EPROTONOSUPPORT);
        return false;
    }
    unsigned char packet[sizeof(icmphdr) + 64];
    std::memset(packet, 0xAA, sizeof packet);
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.sequence = htons(1);
    std::memcpy(packet, &header, sizeof header); // the kernel sets the id and checksum
    bool ok = false;
    if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target)
        == ssize_t(sizeof packet)) {
        // A fixed deadline, so unrelated packets do not prolong the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // The test for zero also keeps a negative time from poll, which would wait forever.
            if (left.count() <= 0 || !waitReadable(fd, int(left.count())))
                break;
            unsigned char reply[1500];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t got = ::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &size);
            // A datagram ICMP socket delivers no IP header, so the type is the first byte.
            if (got >= ssize_t(sizeof(icmphdr)) && reply[0] == ICMP_ECHOREPLY) {
                char text[INET_ADDRSTRLEN];
                if (::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text)) {
                    replyAddress = text;
                    ok = true;
                }
                break;
            }
        }
    }
    ::close(fd);
    return ok;
}

} // namespace plat::net
