/*
 * Runs the Python vendor fixture as a child process that serves HTTP and FTP on two loopback
 * ports, with its state in a fresh temporary folder. The constructor starts it, retrying when a
 * port was taken, then reads from its READY line where the CA files, signing keys and package
 * folder are. The destructor stops it and deletes the folder. Tests write and sign packages
 * directly in that folder, and steer faults, version answers and counters through HTTP requests to
 * /__control on the HTTP port, which control() sends and checks.
 */
#include "vendor_server.h"

#include "files.h"
#include "fixture_paths.h"
#include "ports.h"
#include "vexinstall/package_signature.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vex::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The alphabet has 32 characters, so device() % 32 picks each character equally often over the
// full unsigned range.
std::string randomPassword()
{
    static constexpr char kDigits[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::random_device device;
    std::string password;
    for (int i = 0; i < 16; ++i)
        password += kDigits[device() % (sizeof kDigits - 1)];
    return password;
}

// Letters, digits and - _ . ~ / pass through unchanged; every other byte, including each byte of a
// multibyte UTF-8 character, becomes %XX in uppercase hex, so "a b&c" becomes "a%20b%26c".
std::string percentEncoded(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

// Pairs are joined with & in the order Params iterates them, with both name and value
// percent-encoded; {"key", "A B"} gives "key=A%20B".
std::string query(const VendorServer::Params& params)
{
    std::string out;
    for (const auto& [name, value] : params)
        out += (out.empty() ? "" : "&") + percentEncoded(name) + "=" + percentEncoded(value);
    return out;
}

// The content of publishOfSize(): 64-bit words of splitmix64 over the word index, so that
// any block can be made on its own.
void fillContent(char* out, std::uintmax_t offset, std::size_t count)
{
    // A byte depends only on its absolute offset. Offset 13 is byte 5 (13 % 8) of word 1 (13 / 8),
    // lowest byte first, so filling block by block gives the same bytes as one fill from zero, and
    // publishOfSize and contentOfSize agree.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uintmax_t at = offset + i;
        std::uint64_t z = (at / 8) * 0x9E3779B97F4A7C15ULL + 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        out[i] = static_cast<char>((z >> (8 * (at % 8))) & 0xFF);
    }
}

// Resetting fd to -1 makes repeated calls harmless; stop() runs once on a failed start and again
// from the destructor.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

VendorServer::VendorServer()
    : VendorServer(Options {})
{ }

VendorServer::VendorServer(Options options)
    : options_(std::move(options))
{
    // An empty ftpPassword option gives each server its own random password.
    ftpPassword_ = options_.ftpPassword.empty() ? randomPassword() : options_.ftpPassword;
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created folder's name afterwards.
    std::string pattern = (fs::temp_directory_path() / "vex-vendor-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("vendor server: no temporary folder");
    stateDir_ = pattern;
    // The file must exist before start(), because the command line passes its path with
    // --scenario.
    if (!options_.scenarioJson.empty())
        std::ofstream(stateDir_ / "scenario.json", std::ios::binary) << options_.scenarioJson;

    // A port found free may be taken before the server binds it: try again with others.
    std::string failure;
    // Only failures whose text, which includes the server's log, mentions "cannot listen" are
    // retried, with three attempts in all; any other failure gives up at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (start(failure))
            return;
        if (failure.find("cannot listen") == std::string::npos)
            break;
    }
    // The folder is removed here because a throwing constructor never reaches the destructor.
    std::error_code ignored;
    fs::remove_all(stateDir_, ignored);
    throw std::runtime_error("vendor server did not start: " + failure);
}

VendorServer::~VendorServer()
{
    stop();
    std::error_code ignored;
    fs::remove_all(stateDir_, ignored);
}

bool VendorServer::start(std::string& failure)
{
    httpPort_ = freePort();
    // This loop only guarantees two different port numbers; either may still be taken before the
    // server binds it.
    do {
        ftpPort_ = freePort();
    } while (ftpPort_ == httpPort_);

    const std::string script = std::string(kFixturesDir) + "/vendor_server.py";
    std::vector<std::string> args { kDebianPython, script, "--state", stateDir_.string(),
        "--http-port", std::to_string(httpPort_), "--ftp-port", std::to_string(ftpPort_),
        "--ftp-password", ftpPassword_, "--watch-stdin" };
    if (!options_.scenarioJson.empty()) {
        args.emplace_back("--scenario");
        args.emplace_back((stateDir_ / "scenario.json").string());
    }
    // argv points into the strings held by args, so args must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int in[2] = { -1, -1 };
    int out[2] = { -1, -1 };
    // Every pipe end is close-on-exec; the child's copies at descriptors 0 and 1 lose that flag
    // through dup2, so the child inherits only its own stdin and stdout ends.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        closeFd(in[0]);
        closeFd(in[1]);
        failure = "no pipe";
        return false;
    }
    const std::string logPath = (stateDir_ / "server.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Stderr is appended to server.log, so after a retry the log also holds the output of earlier
    // attempts.
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The parent closed the child's ends above, so read() on stdoutFd_ returns 0 once the child
    // exits.
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    // posix_spawn returns an error number instead of setting errno, hence strerror(spawned); pid_
    // = -1 makes stop() only close the pipes.
    if (spawned != 0) {
        pid_ = -1;
        stop();
        failure = std::string("cannot start ") + kDebianPython + ": " + std::strerror(spawned);
        return false;
    }

    // One line "READY {json}" once both servers listen.
    std::string line;
    // The deadline is fixed once, so startTimeout bounds the whole wait for the line, not each
    // poll separately.
    const auto deadline = Clock::now() + options_.startTimeout;
    while (line.find('\n') == std::string::npos) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watch { stdoutFd_, POLLIN, 0 };
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) == 0) {
            stop();
            failure = "no READY line in time\n" + logText();
            return false;
        }
        char buffer[4096];
        const ssize_t count = ::read(stdoutFd_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // A count of zero means the child closed its stdout, usually because it exited.
        if (count <= 0) {
            stop();
            failure = "the server ended at start\n" + logText();
            return false;
        }
        line.append(buffer, static_cast<std::size_t>(count));
    }
    // Anything read after the first newline is dropped.
    line.resize(line.find('\n'));
    // rfind with position 0 is a prefix test.
    if (line.rfind("READY ", 0) != 0) {
        stop();
        failure = "unexpected output: " + line + "\n" + logText();
        return false;
    }
    // Text that is not valid JSON gives an empty object: the paths come out empty and the ports 0,
    // which the check below rejects.
    const QJsonObject ready
        = QJsonDocument::fromJson(QByteArray::fromStdString(line.substr(6))).object();
    const auto path = [&ready](const char* name) {
        return fs::path(ready.value(QLatin1String(name)).toString().toStdString());
    };
    caFile_ = path("ca");
    untrustedCaFile_ = path("untrusted_ca");
    publicKeyFile_ = path("signing_public_key");
    privateKeyFile_ = path("signing_private_key");
    packageDir_ = path("packages");
    ftpUser_ = ready.value(QLatin1String("ftp_user")).toString().toStdString();
    // The READY line must repeat the ports given on the command line and name a package folder.
    if (ready.value(QLatin1String("http_port")).toInt() != httpPort_
        || ready.value(QLatin1String("ftp_port")).toInt() != ftpPort_ || packageDir_.empty()) {
        stop();
        failure = "unexpected READY line: " + line;
        return false;
    }
    return true;
}

// The child gets 5 seconds, checked every 10 ms, after SIGTERM; then SIGKILL and a blocking
// waitpid reap it, so no zombie is left behind.
void VendorServer::stop()
{
    // End of its standard input and SIGTERM both stop it; it has a few seconds.
    closeFd(stdinFd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        int status = 0;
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
    // Stdout is closed only after the process has been reaped.
    closeFd(stdoutFd_);
}

std::string VendorServer::httpBase() const
{
    return std::string("http://") + kHost + ":" + std::to_string(httpPort_);
}

std::string VendorServer::versionUrl(const std::string& key) const
{
    return httpBase() + "/services/rq308_2009.asp?sousversion=" + key;
}

std::string VendorServer::packageUrl(const std::string& name) const
{
    return httpBase() + "/sv/" + name;
}

std::string VendorServer::ftpUrl(const std::string& name) const
{
    return std::string("ftp://") + kHost + ":" + std::to_string(ftpPort_) + "/vex/sv/" + name;
}

std::string VendorServer::publicKeyPem() const
{
    return readFile(publicKeyFile_);
}

std::string VendorServer::logText() const
{
    return readFile(stateDir_ / "server.log");
}

// Unsigned removes any signature file already there, so republishing a name unsigned does not
// leave an old signature beside it; a missing file is ignored.
void VendorServer::sign(const fs::path& package, Signing signing, const std::string& version)
{
    const fs::path signature = vexinstall::signaturePathFor(package);
    if (signing == Signing::Unsigned) {
        std::error_code ignored;
        fs::remove(signature, ignored);
        return;
    }
    std::string why;
    if (!vexinstall::signPackage(package, signature, readFile(privateKeyFile_), version, &why))
        throw std::runtime_error("vendor server: cannot sign " + package.string() + ": " + why);
}

fs::path VendorServer::publish(
    const std::string& name, std::string_view bytes, Signing signing, const std::string& version)
{
    const fs::path package = packageDir_ / name;
    // trunc replaces any earlier content; write errors are detected through the stream state after
    // close().
    std::ofstream out(package, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("vendor server: cannot write " + package.string());
    sign(package, signing, version);
    return package;
}

fs::path VendorServer::publishOfSize(
    const std::string& name, std::uintmax_t size, Signing signing, const std::string& version)
{
    const fs::path package = packageDir_ / name;
    std::ofstream out(package, std::ios::binary | std::ios::trunc);
    // Writes in 1 MiB blocks so large sizes never sit in memory whole; 2.5 MiB is written as
    // blocks at offsets 0, 1048576 and 2097152, the last one 0.5 MiB.
    std::vector<char> block(1 << 20);
    for (std::uintmax_t done = 0; done < size && out;) {
        const auto count
            = static_cast<std::size_t>(std::min<std::uintmax_t>(block.size(), size - done));
        fillContent(block.data(), done, count);
        out.write(block.data(), static_cast<std::streamsize>(count));
        done += count;
    }
    out.close();
    if (!out)
        throw std::runtime_error("vendor server: cannot write " + package.string());
    sign(package, signing, version);
    return package;
}

// Missing files are ignored, so unpublishing an unknown name does nothing.
void VendorServer::unpublish(const std::string& name)
{
    std::error_code ignored;
    fs::remove(packageDir_ / name, ignored);
    fs::remove(vexinstall::signaturePathFor(packageDir_ / name), ignored);
}

void VendorServer::publishCopyOf(const std::string& from, const std::string& name)
{
    // Both the bytes and the signature are copied unchanged, so the new name carries a signature
    // made for `from`; copy_file throws when a source is missing.
    for (const auto& [source, target] : { std::pair { packageDir_ / from, packageDir_ / name },
             std::pair { vexinstall::signaturePathFor(packageDir_ / from),
                 vexinstall::signaturePathFor(packageDir_ / name) } })
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

void VendorServer::alterStatement(
    const std::string& name, const std::string& from, const std::string& to)
{
    const fs::path signature = vexinstall::signaturePathFor(packageDir_ / name);
    std::string text = readFile(signature);
    // Only the first occurrence of `from` in the signature file is replaced.
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("vendor server: no \"" + from + "\" in " + signature.string());
    writeFile(signature, text.replace(at, from.size(), to));
}

void VendorServer::signInFormerFormat(const std::string& name)
{
    // In the package folder, openssl writes the package's SHA-256 digest to a temporary file,
    // signs it raw with the private key, and writes the result to the signature path;
    // signaturePathFor(name) gets the bare name so that path resolves inside the folder after cd.
    const std::string sh = "cd '" + packageDir_.string() + "' && openssl dgst -sha256 -binary '"
        + name + "' > digest && openssl pkeyutl -sign -inkey '" + privateKeyFile_.string()
        + "' -rawin -in digest -out '" + vexinstall::signaturePathFor(name).string()
        + "' && rm digest";
    // A nonzero status from any step of the && chain throws.
    if (std::system(sh.c_str()) != 0)
        throw std::runtime_error("vendor server: openssl cannot sign " + name);
}

std::string VendorServer::contentOfSize(std::uintmax_t size)
{
    // These are the same bytes publishOfSize writes for this size, so a test can compare a
    // download with what it expects.
    std::string content(static_cast<std::size_t>(size), '\0');
    fillContent(content.data(), 0, content.size());
    return content;
}

bool VendorServer::sameContent(const fs::path& a, const fs::path& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    // A file that cannot be opened compares unequal.
    if (!first || !second)
        return false;
    std::vector<char> left(1 << 16);
    std::vector<char> right(1 << 16);
    while (true) {
        first.read(left.data(), static_cast<std::streamsize>(left.size()));
        second.read(right.data(), static_cast<std::streamsize>(right.size()));
        // Chunks of 64 KiB are compared; different gcounts mean different lengths. Two 70000-byte
        // files read 65536, then 4464, then 0 bytes each, and the 0 returns true.
        if (first.gcount() != second.gcount()
            || !std::equal(left.begin(), left.begin() + first.gcount(), right.begin()))
            return false;
        if (first.gcount() == 0)
            return true;
    }
}

void VendorServer::setHttpFault(
    const std::string& mode, const std::string& path, const Params& params)
{
    Params all = params;
    // mode and path override any entries of the same name in params; an empty path sends no path
    // parameter at all.
    all["mode"] = mode;
    if (!path.empty())
        all["path"] = path;
    control("GET", "/__control?" + query(all));
}

void VendorServer::clearHttpFault(const std::string& path)
{
    // Clearing is setting mode "none" for the same path.
    setHttpFault("none", path);
}

void VendorServer::setFtpFault(const std::string& mode)
{
    // An empty mode is sent as "none".
    control("GET", "/__control?" + query({ { "ftp", mode.empty() ? "none" : mode } }));
}

void VendorServer::setVersionAnswer(const std::string& key, const std::string& xml)
{
    // The key travels in the query and the XML in the POST body.
    control("POST", "/__control/version?" + query({ { "key", key } }), xml);
}

void VendorServer::setVersionFault(
    const std::string& key, const std::string& mode, const Params& params, const std::string& xml)
{
    Params all = params;
    all["key"] = key;
    all["mode"] = mode;
    control("POST", "/__control/version?" + query(all), xml);
}

void VendorServer::reset()
{
    control("GET", "/__control?reset=1");
}

std::string VendorServer::stateJson()
{
    return control("GET", "/__control?state=1");
}

int VendorServer::counter(const std::string& name)
{
    const QJsonObject state
        = QJsonDocument::fromJson(QByteArray::fromStdString(stateJson())).object();
    // A missing stats object or counter reads as 0, so a misspelled name gives 0 rather than an
    // error.
    return state.value(QLatin1String("stats"))
        .toObject()
        .value(QString::fromStdString(name))
        .toInt(0);
}

std::string VendorServer::control(
    const std::string& method, const std::string& target, const std::string& body)
{
    // Each control request uses a new connection with 10-second send and receive timeouts, so a
    // hung server turns into an exception instead of a stuck test.
    const int sock = connectToLoopback(httpPort_);
    if (sock < 0)
        throw std::runtime_error("vendor server control: cannot connect");
    timeval timeout { 10, 0 };
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Content-Length is always sent, 0 for GET; Connection: close makes the server end the
    // connection, which the read loop below waits for.
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: " + kHost
        + "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
        + body;
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process.
        const ssize_t count
            = ::send(sock, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += static_cast<std::size_t>(count);
    }
    std::string answer;
    char buffer[4096];
    ssize_t count = 0;
    // The loop ends when the server closes the connection (0) or on an error or timeout
    // (negative).
    while ((count = ::recv(sock, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(count));
    ::close(sock);
    const auto headerEnd = answer.find("\r\n\r\n");
    // Only an answer starting "HTTP/1.1 200 " that has complete headers is accepted; for "HTTP/1.1
    // 200 OK\r\n...\r\n\r\n{...}" the body "{...}" is returned.
    if (answer.rfind("HTTP/1.1 200 ", 0) != 0 || headerEnd == std::string::npos)
        throw std::runtime_error("vendor server control " + target + " refused: " + answer);
    return answer.substr(headerEnd + 4);
}

} // namespace vex::test
