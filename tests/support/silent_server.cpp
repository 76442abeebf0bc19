/*
 * Opens a listening socket on a kernel-chosen loopback port. A background thread then accepts
 * connections and holds them open without any reads or writes. The destructor wakes that thread by
 * writing one byte into a pipe, joins it, and then closes the held connections, the listener and
 * both ends of the pipe.
 */
#include "silent_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vex::test {

SilentServer::SilentServer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("socket");
    // sin_port stays zero so the kernel picks a free port, which getsockname then reads back into
    // port_.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 16) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(listener_);
        throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { acceptLoop(); });
}

SilentServer::~SilentServer()
{
    const char stop = 0;
    [[maybe_unused]] ssize_t written = ::write(wake_[1], &stop, 1);
    thread_.join();
    for (int client : clients_)
        ::close(client);
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void SilentServer::acceptLoop()
{
    for (;;) {
        // Blocking on both descriptors lets the thread sleep until either a connection or the stop
        // byte arrives.
        pollfd fds[2] = { { listener_, POLLIN, 0 }, { wake_[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0)
            continue;
        // The stop byte is checked before accepting, so a connection that arrives together with it
        // is never accepted.
        if (fds[1].revents != 0)
            return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Held open, never read from nor written to.
        clients_.push_back(client);
        ++accepted_;
    }
}

} // namespace vex::test
