// A real HTTP proxy on loopback for the tests: Debian's tinyproxy, started in the foreground on a
// free port with a configuration of its own, optionally demanding a user name and password
// (Basic), and stopped when destroyed. Its log tells which requests went through it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vex::test {

class ProxyServer {
public:
    struct Options {
        // Empty: the proxy asks for no credentials.
        std::string user;
        std::string password;
        std::chrono::milliseconds startTimeout { 10000 };
    };

    // The proxy's program, empty when it is not installed.
    static std::filesystem::path program();

    explicit ProxyServer(Options options);
    ~ProxyServer();
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    static constexpr const char* kHost = "127.0.0.1";
    std::uint16_t port() const { return port_; }

    // The proxy's whole log so far.
    std::string logText() const;
    // The request lines the proxy received, in order ("GET http://127.0.0.1:80/x HTTP/1.1");
    // requests it turned away for their credentials are among them.
    std::vector<std::string> requests() const;

private:
    bool start(std::string& failure);
    void stop();

    Options options_;
    std::filesystem::path dir_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

} // namespace vex::test
