// A server that accepts connections on loopback and never sends a byte: what a client meets
// when the machine is up but the service behind the port hangs.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vex::test {

class SilentServer {
public:
    // Listens on a free port of 127.0.0.1 at once.
    SilentServer();
    // Closes the connections it holds.
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Connections accepted so far.
    int accepted() const { return accepted_; }

private:
    void acceptLoop();

    int listener_ = -1;
    int wake_[2] = { -1, -1 }; // a pipe: the destructor's stop signal
    std::uint16_t port_ = 0;
    std::atomic<int> accepted_ { 0 };
    std::vector<int> clients_; // the thread's until it is joined
    std::thread thread_;
};

} // namespace vex::test
