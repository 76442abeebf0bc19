/*
 * Runs tinyproxy for tests on a loopback port, with its config, log and console output in a
 * temporary folder of its own. The constructor finds the program, makes the folder and tries start
 * up to three times; start writes a fresh config, spawns the proxy and polls until it accepts
 * connections. stop ends it with SIGTERM, then SIGKILL; the destructor stops it and removes the
 * folder.
 */
#include "proxy_server.h"

#include "files.h"
#include "ports.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vex::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Values go in double quotes: the configuration reader ends a bare value at a blank.
std::string quoted(const std::string& value)
{
    return '"' + value + '"';
}

} // namespace

fs::path ProxyServer::program()
{
    std::vector<fs::path> folders;
    // PATH folders come first, in order, skipping empty entries, then /usr/bin and /usr/sbin; the
    // result is empty when none of them holds an executable tinyproxy.
    if (const char* path = std::getenv("PATH")) {
        std::stringstream list(path);
        for (std::string folder; std::getline(list, folder, ':');)
            if (!folder.empty())
                folders.emplace_back(folder);
    }
    folders.emplace_back("/usr/bin");
    folders.emplace_back("/usr/sbin");
    for (const fs::path& folder : folders) {
        const fs::path candidate = folder / "tinyproxy";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

ProxyServer::ProxyServer(Options options)
    : options_(std::move(options))
{
    if (program().empty())
        throw std::runtime_error("proxy server: tinyproxy is not installed");
    // mkdtemp fills in the XXXXXX in place and creates the folder, so the buffer must be a
    // writable copy.
    std::string pattern = (fs::temp_directory_path() / "vex-proxy-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("proxy server: no temporary folder");
    dir_ = pattern;

    // A port found free may be taken before the proxy binds it: try again with others.
    std::string failure;
    for (int attempt = 0; attempt < 3; ++attempt)
        if (start(failure))
            return;
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    throw std::runtime_error("proxy server did not start: " + failure);
}

ProxyServer::~ProxyServer()
{
    stop();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

bool ProxyServer::start(std::string& failure)
{
    // Each attempt takes a new port and removes the old log, so the failure text shows this run's
    // log; output.txt is appended to across attempts.
    port_ = freePort();
    const fs::path log = dir_ / "proxy.log";
    const fs::path output = dir_ / "output.txt";
    std::error_code ignored;
    fs::remove(log, ignored);
    std::string config = "Port " + std::to_string(port_) + "\nListen " + kHost
        + "\nAllow 127.0.0.1\nTimeout 30\nMaxClients 50\nLogLevel Info\nLogFile "
        + quoted(log.string()) + "\n";
    if (!options_.user.empty())
        config += "BasicAuth " + options_.user + ' ' + options_.password + '\n';
    const fs::path configFile = dir_ / "proxy.conf";
    writeFile(configFile, config);

    const std::string binary = program().string();
    // -d keeps tinyproxy in the foreground, so pid_ is the proxy itself and stop can signal and
    // reap it.
    std::vector<std::string> args { binary, "-d", "-c", configFile.string() };
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin reads /dev/null, and stdout and stderr both append to output.txt, which the failure
    // messages quote.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned
        = ::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        pid_ = -1;
        failure = "cannot start " + binary + ": " + std::strerror(spawned);
        return false;
    }

    const auto deadline = Clock::now() + options_.startTimeout;
    // Polls every 20 ms; a proxy that has already exited failed to start, and its output and log
    // become the failure text the constructor throws with if no attempt succeeds.
    while (!acceptsConnections(port_)) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            failure = "the proxy ended at start\n" + readFile(output) + readFile(log);
            return false;
        }
        // On timeout the process is still running, so stop kills and reaps it before the next
        // attempt.
        if (Clock::now() > deadline) {
            stop();
            failure = "the proxy did not listen in time\n" + readFile(output) + readFile(log);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void ProxyServer::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child lives; after 5 s without an exit the child
    // gets SIGKILL and a blocking wait.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

std::string ProxyServer::logText() const
{
    return readFile(dir_ / "proxy.log");
}

std::vector<std::string> ProxyServer::requests() const
{
    // "CONNECT   Dec 13 03:58:40.566 [32341]: Request (file descriptor 5): GET http://... HTTP/1.1"
    static constexpr std::string_view kMark = "]: Request (file descriptor ";
    std::vector<std::string> found;
    std::stringstream lines(logText());
    for (std::string line; std::getline(lines, line);) {
        const std::size_t mark = line.find(kMark);
        if (mark == std::string::npos)
            continue;
        const std::size_t colon = line.find("): ", mark + kMark.size());
        if (colon != std::string::npos)
            found.push_back(line.substr(colon + 3));
    }
    return found;
}

} // namespace vex::test
