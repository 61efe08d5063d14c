/*
 * Runs the TCP client against real loopback sockets and checks the ping helper. A listener takes a
 * port chosen by the system, a second thread plays the peer, and the client connects, queues bytes
 * with put, sends them with flush and reads the answer. What the peer received is compared only
 * after its thread has been joined, since both threads use that string.
 */
#include "engine/system/tcpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using VYR::NET::ping;
using VYR::NET::tcpClient;

namespace {

// A loopback listener on an ephemeral port.
struct listener {
    int fd = -1;
    int port = 0;
    // The port in the address stays 0, which lets the system pick a free one; getsockname reads it
    // back after bind, so tests never collide on a fixed port.
    listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t size = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
    }
    ~listener() { ::close(fd); }
    int accept() { return ::accept(fd, nullptr, nullptr); }
};

// Reads byte by byte and also stops when the peer closes or an error occurs, so the result can be
// shorter than n.
std::string readExactly(int fd, size_t n)
{
    std::string s;
    char c;
    while (s.size() < n && ::recv(fd, &c, 1, 0) == 1)
        s += c;
    return s;
}

} // namespace

TEST(TcpClient, newClientAndAddressValue)
{
    tcpClient c;
    EXPECT_EQ(c.getTcpTimeOut(), 5000);
    EXPECT_FALSE(c.connectionActive());
    // A null text counts as nothing to queue and succeeds even without a connection, unlike real
    // data.
    EXPECT_TRUE(c.put(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(c.put('x')) << "nothing is queued without a connection";
    EXPECT_FALSE(c.put("text"));
    EXPECT_FALSE(c.waitFor(0)); // inactive: false rather than an exception
    EXPECT_EQ(c.getDataAvail(), -1);
    EXPECT_EQ(c.getPort(), 0) << "no port until one is set";
    EXPECT_FALSE(c.connect());
    c.setIp(192, 168, 1, 20);
    // The first part of the address is the lowest byte: 192 + 43008 + 65536 + 335544320 =
    // 335653056.
    EXPECT_EQ(c.getAddressValue(), 192u + 256u * 168 + 65536u * 1 + 16777216u * 20);
    int a, b, cc, d;
    EXPECT_TRUE(c.getIp(a, b, cc, d));
    EXPECT_EQ(a, 192);
    EXPECT_EQ(b, 168);
    EXPECT_EQ(cc, 1);
    EXPECT_EQ(d, 20);
    c.setIp(127, 0, 0, 1);
    in_addr expected{};
    ::inet_pton(AF_INET, "127.0.0.1", &expected);
    EXPECT_EQ(c.getAddressValue(), expected.s_addr); // network order in memory
}

TEST(TcpClient, talksToALoopbackPeer)
{
    listener server;
    tcpClient c;
    std::string received;
    std::thread peer([&] {
        const int s = server.accept();
        // Six bytes are "hello" and '!'. The peer answers only after it has them all, so the
        // client must flush before it waits, or both sides would wait for each other.
        received = readExactly(s, 6);
        ::send(s, "xy", 2, 0);
        ::close(s);
    });
    ASSERT_TRUE(c.connect(127, 0, 0, 1, server.port));
    EXPECT_TRUE(c.connectionActive());
    EXPECT_EQ(c.getPort(), server.port);
    int a, b, cc, d;
    ASSERT_TRUE(c.getMyIp(a, b, cc, d));
    EXPECT_EQ(a, 127);
    EXPECT_NE(c.getMyPort(), 0);
    EXPECT_TRUE(c.put("hello"));
    EXPECT_TRUE(c.put('!'));
    EXPECT_TRUE(c.flush());
    ASSERT_TRUE(c.wait());
    EXPECT_EQ(c.get(), 'x');
    EXPECT_EQ(c.getDataAvail(), 1); // buffered
    EXPECT_TRUE(c.waitFor(0));      // from the buffer, without the socket
    EXPECT_EQ(c.get(), 'y');
    peer.join();
    EXPECT_EQ(received, "hello!");
    // The peer has closed and the buffer is used up, so get reports the end with 0.
    EXPECT_EQ(c.get(), 0); // end of stream
    EXPECT_TRUE(c.disconnect());
    EXPECT_FALSE(c.connectionActive());
}

TEST(TcpClient, eachFlushSendsOnlyWhatWasPutSinceTheLastOne)
{
    listener server;
    std::string received;
    std::thread peer([&] {
        const int s = server.accept();
        char c;
        // Reads until the client closes, so disconnect has to come before the join, which would
        // otherwise never return.
        while (::recv(s, &c, 1, 0) == 1)
            received += c;
        ::close(s);
    });
    tcpClient c;
    ASSERT_TRUE(c.connect(127, 0, 0, 1, server.port));
    EXPECT_TRUE(c.put("ab"));
    EXPECT_TRUE(c.flush());
    EXPECT_TRUE(c.put('c'));
    EXPECT_TRUE(c.flush());
    EXPECT_TRUE(c.flush()); // nothing new
    EXPECT_TRUE(c.disconnect());
    peer.join();
    // If a flush sent the earlier bytes again, the peer would see "ababcabc".
    EXPECT_EQ(received, "abc");
}

TEST(TcpClient, refusedConnectionAndSetPortClose)
{
    int closedPort;
    {
        listener gone;
        // The listener is destroyed at the end of this block, which leaves a port number that
        // nobody listens on.
        closedPort = gone.port;
    }
    tcpClient c;
    EXPECT_FALSE(c.connect(127, 0, 0, 1, closedPort));
    EXPECT_FALSE(c.connectionActive());
    EXPECT_FALSE(c.flush());

    // A program started without standard input gets descriptor 0 for its
    // first socket: that is a connection all the same.
    listener server;
    std::thread peer([&] { ::close(server.accept()); });
    // Saves standard input on a descriptor of 3 or above, or gives -1 if there is none. Closing 0
    // then makes it available to the client's socket, as new descriptors take the lowest free
    // number.
    const int input = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    ::close(0);
    const bool connected = c.connect(127, 0, 0, 1, server.port);
    c.setPort(server.port);
    const bool activeAfterSetPort = c.connectionActive();
    // Restored only after setPort has closed the connection, because dup2 would close a socket
    // still on descriptor 0. The results are kept in variables and checked afterwards, when
    // standard input is back.
    if (input >= 0) {
        ::dup2(input, 0);
        ::close(input);
    }
    EXPECT_TRUE(connected);
    EXPECT_FALSE(activeAfterSetPort);
    peer.join();
}

TEST(Ping, loopbackAnswersWhenICMPSocketsArePermitted)
{
    // A recognisable start value shows that a failed ping leaves the reply untouched.
    std::string reply = "previous";
    EXPECT_FALSE(ping::pingTo("", reply));
    EXPECT_EQ(reply, "previous");
    if (!ping::permitted())
        GTEST_SKIP() << "unprivileged ICMP sockets are not permitted here";
    ASSERT_TRUE(ping::pingTo("127.0.0.1", reply));
    EXPECT_EQ(reply, "127.0.0.1");
}
