/*
 * Keeps one socket with a buffer for each direction: put gathers text that flush sends in one go,
 * while get and getDataAvail read from a block that fill receives. A negative fd means not
 * connected, and the reading and writing calls test it first. Changing the peer closes the
 * connection, so connect has to follow setIp or setPort. The ping functions stand apart and use no
 * client state.
 */
#include "engine/system/tcpClient.h"

#include "platform/net/net.h"

namespace VYR::NET {

namespace {

void split(uint32_t v, int& a, int& b, int& c, int& d)
{
    // The first address byte is the lowest: 0x0100007F splits into 127, 0, 0, 1.
    a = int(v & 0xFF);
    b = int((v >> 8) & 0xFF);
    c = int((v >> 16) & 0xFF);
    d = int((v >> 24) & 0xFF);
}

} // namespace

tcpClient::~tcpClient() { close(); }

void tcpClient::close()
{
    plat::net::closeSocket(fd);
    fd = -1;
    // Unread input and unflushed output go with the connection, so nothing meant for one peer
    // reaches the next.
    in.clear();
    inPos = 0;
    out.clear();
}

void tcpClient::setIp(int a, int b, int c, int d)
{
    close();
    address
        = uint32_t(a & 0xFF) + 256u * uint32_t(b & 0xFF) + 65536u * uint32_t(c & 0xFF) + 16777216u * uint32_t(d & 0xFF);
}

void tcpClient::setPort(int p)
{
    close();
    port = p;
}

bool tcpClient::connect()
{
    close();
    // Tested before the cast to 16 bits, which would turn 65537 into port 1.
    if (port <= 0 || port > 65535)
        return false;
    fd = plat::net::connectTcp(address, uint16_t(port));
    return fd >= 0;
}

bool tcpClient::connect(int a, int b, int c, int d, int p)
{
    setIp(a, b, c, d);
    setPort(p);
    return connect();
}

bool tcpClient::disconnect()
{
    close();
    return true;
}

bool tcpClient::put(char c)
{
    if (fd < 0)
        return false;
    out += c;
    return true;
}

bool tcpClient::put(const char* text)
{
    // Comes before the connection test, so null succeeds even on a closed client.
    if (!text)
        return true;
    if (fd < 0)
        return false;
    out += text;
    return true;
}

bool tcpClient::flush()
{
    if (fd < 0)
        return false;
    const bool ok = plat::net::sendAll(fd, out.data(), out.size());
    // Emptied even when sending failed, so a later flush does not repeat this text.
    out.clear();
    return ok;
}

bool tcpClient::fill(bool block)
{
    // Overwrites the buffer, so callers come here only once inPos has reached its end. A receive
    // of 0 bytes still returns true with the buffer empty, which is why get also tests for empty.
    in.resize(4096);
    inPos = 0;
    const long got = plat::net::receive(fd, in.data(), in.size(), block);
    if (got < 0) {
        in.clear();
        return got == -2; // nothing waiting is not a failure
    }
    in.resize(std::size_t(got));
    return true;
}

char tcpClient::get()
{
    if (fd < 0)
        return 0;
    if (inPos >= in.size() && (!fill(true) || in.empty()))
        return 0;
    return in[inPos++];
}

int tcpClient::getDataAvail()
{
    if (fd < 0)
        return -1;
    if (inPos >= in.size() && !fill(false))
        return -1;
    // After a receive of 10 bytes and three calls of get this is 7; bytes still in the socket are
    // not counted.
    return int(in.size() - inPos);
}

bool tcpClient::waitFor(int ms)
{
    if (fd < 0)
        return false;
    // Buffered bytes have already left the socket, so waiting on it could time out with data at
    // hand.
    if (inPos < in.size())
        return true;
    return plat::net::waitReadable(fd, ms);
}

bool tcpClient::getIp(int& a, int& b, int& c, int& d) const
{
    split(address, a, b, c, d);
    return true;
}

bool tcpClient::getMyIp(int& a, int& b, int& c, int& d) const
{
    uint32_t local = 0;
    uint16_t localPort = 0;
    if (!plat::net::localAddress(fd, local, localPort))
        return false;
    split(local, a, b, c, d);
    return true;
}

int tcpClient::getMyPort() const
{
    uint32_t local = 0;
    uint16_t localPort = 0;
    return plat::net::localAddress(fd, local, localPort) ? int(localPort) : 0;
}

bool ping::pingTo(const std::string& host, std::string& replyAddress)
{
    bool allowed = true;
    std::string reply;
    if (!plat::net::icmpEcho(host, 5000, reply, allowed))
        return false;
    replyAddress = reply;
    return true;
}

bool ping::pingTo(const std::string& host)
{
    std::string ignored;
    return pingTo(host, ignored);
}

bool ping::permitted()
{
    bool allowed = true;
    std::string reply;
    // The echo's own result is ignored: only the flag matters, so a time-out of 1 ms will do.
    plat::net::icmpEcho("127.0.0.1", 1, reply, allowed);
    return allowed;
}

} // namespace VYR::NET
