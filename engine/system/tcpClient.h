// A small blocking TCP client for IPv4 peers given as four address bytes
// and a port: writes text and single characters (buffered until flush),
// reads single characters, and waits for incoming data with a time-out.
// Failures come back as false; nothing is thrown. Used by one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VYR::NET {

class tcpClient {
public:
    tcpClient() = default;
    virtual ~tcpClient();
    tcpClient(const tcpClient&) = delete;
    tcpClient& operator=(const tcpClient&) = delete;

    // Closes an open connection; the address value is a + 256b + 65536c +
    // 16777216d (the bytes in network order).
    void setIp(int a, int b, int c, int d);
    // Closes an open connection.
    void setPort(int port);
    int getPort() const { return port; }
    uint32_t getAddressValue() const { return address; }

    bool connect();
    bool connect(int a, int b, int c, int d, int port);
    bool disconnect();
    bool connectionActive() const { return fd >= 0; }

    bool put(char c);
    // The bytes without terminator or line end; null writes nothing.
    bool put(const char* text);
    bool flush();

    // The next byte, waiting for one; 0 at the end of the stream or on an
    // error.
    char get();
    // Bytes waiting in the receive buffer, topping it up from the socket
    // without blocking when empty; -1 when that fails or the client is not
    // connected.
    int getDataAvail();
    // True at once with buffered data, else whether data arrives within ms;
    // false on an inactive client.
    bool waitFor(int ms);
    bool wait() { return waitFor(tcpTimeOut); }
    int getTcpTimeOut() const { return tcpTimeOut; }
    void setTcpTimeOut(int ms) { tcpTimeOut = ms; }

    bool getIp(int& a, int& b, int& c, int& d) const;
    bool getMyIp(int& a, int& b, int& c, int& d) const;
    int getMyPort() const;

private:
    void close();
    bool fill(bool block);

    int fd = -1;
    uint32_t address = 0;
    int port = 0;
    int tcpTimeOut = 5000;
    std::vector<char> in;
    std::size_t inPos = 0;
    std::string out;
};

// One ICMP echo to a host (5000 ms time-out); true when it answered. The
// reply address is written only on success.
class ping {
public:
    static bool pingTo(const std::string& host, std::string& replyAddress);
    static bool pingTo(const std::string& host);
    // Whether the system lets this user send ICMP echoes (tests skip if not).
    static bool permitted();
};

} // namespace VYR::NET
