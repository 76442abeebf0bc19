/*
 * Loopback TCP helpers: bind to port 0 so that the kernel picks a free port, and probe a port by
 * trying to connect to it.
 */
#include "ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vex::test {

std::uint16_t freePort()
{
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0)
        throw std::runtime_error("socket");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose, and getsockname then reads back the port it chose. The socket
    // is closed before returning, so another process may take the port.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(sock);
        throw std::runtime_error("no free port");
    }
    ::close(sock);
    return ntohs(address.sin_port);
}

int connectToLoopback(std::uint16_t port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

bool acceptsConnections(std::uint16_t port)
{
    // A completed connect counts as listening; the connection is closed at once and nothing is
    // sent.
    const int sock = connectToLoopback(port);
    if (sock < 0)
        return false;
    ::close(sock);
    return true;
}

} // namespace vex::test
