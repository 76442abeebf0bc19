// The local vendor test server (tests/fixtures/vendor_server.py) for the tests: started on free
// loopback ports when constructed, stopped when destroyed. It serves the version service and
// the package folder over HTTP and the same packages over FTP with explicit TLS, and takes its
// fault modes and version answers at run time, so one server can serve a whole test suite
// (call reset() between tests).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vex::test {

class VendorServer {
public:
    using Params = std::map<std::string, std::string>;

    struct Options {
        // The password of the FTP user; empty: a random one. Tests of the download centre pass
        // the default of its FTP password setting.
        std::string ftpPassword;
        // An initial scenario in the server's JSON format (tests/fixtures/README.md); reset()
        // comes back to it.
        std::string scenarioJson;
        std::chrono::milliseconds startTimeout { 30000 };
    };

    enum class Signing { Sign, Unsigned };

    VendorServer();
    explicit VendorServer(Options options);
    ~VendorServer();
    VendorServer(const VendorServer&) = delete;
    VendorServer& operator=(const VendorServer&) = delete;

    static constexpr const char* kHost = "127.0.0.1";
    std::uint16_t httpPort() const { return httpPort_; }
    std::uint16_t ftpPort() const { return ftpPort_; }
    // "http://127.0.0.1:<port>"
    std::string httpBase() const;
    // "http://127.0.0.1:<port>/services/rq308_2009.asp?sousversion=<key>"
    std::string versionUrl(const std::string& key) const;
    // "http://127.0.0.1:<port>/sv/<name>"
    std::string packageUrl(const std::string& name) const;
    // "ftp://127.0.0.1:<port>/vex/sv/<name>"
    std::string ftpUrl(const std::string& name) const;
    const std::string& ftpUser() const { return ftpUser_; }
    const std::string& ftpPassword() const { return ftpPassword_; }

    // The CA that issued the server certificate (for 127.0.0.1 and localhost), and one that
    // issued the certificate of the "untrusted-cert" fault.
    const std::filesystem::path& caFile() const { return caFile_; }
    const std::filesystem::path& untrustedCaFile() const { return untrustedCaFile_; }
    // The package-signing key pair (PEM; Ed25519).
    const std::filesystem::path& publicKeyFile() const { return publicKeyFile_; }
    const std::filesystem::path& privateKeyFile() const { return privateKeyFile_; }
    std::string publicKeyPem() const;
    // Served over HTTP as "/sv/" and over FTP as "vex/sv/" of the log-in folder.
    const std::filesystem::path& packageDir() const { return packageDir_; }
    const std::filesystem::path& stateDir() const { return stateDir_; }

    // The version publish() signs packages for unless told another: the one the tests' version
    // answers announce.
    static constexpr const char* kPublishedVersion = "14.0.2";

    // Writes a package into the package folder, signed with the server's key for its name and
    // `version` unless told not to ("<name>.sig"; an old signature is removed then). Returns
    // the package's path.
    std::filesystem::path publish(const std::string& name, std::string_view bytes,
        Signing signing = Signing::Sign, const std::string& version = kPublishedVersion);
    // The same with `size` bytes of deterministic content, written in blocks (any size).
    std::filesystem::path publishOfSize(const std::string& name, std::uintmax_t size,
        Signing signing = Signing::Sign, const std::string& version = kPublishedVersion);
    // Removes a package and its signature.
    void unpublish(const std::string& name);
    // Unfit packages made from published ones. `name` served with the bytes and signature of
    // the published `from`.
    void publishCopyOf(const std::string& from, const std::string& name);
    // The signed statement of `name` with `from` replaced by `to`, its signature left as it was.
    void alterStatement(const std::string& name, const std::string& from, const std::string& to);
    // The published `name` signed in the former format: the raw signature of its SHA-256 digest.
    void signInFormerFormat(const std::string& name);

    // HTTP fault for one path ("/sv/x.exe", "/services/rq308_2009.asp", "/sv/*"), or for every
    // path when `path` is empty. Modes: a status ("404", "500", ...), "redirect" (param "to"),
    // "drop" (param "after": bytes sent before hanging up), "stall" ("after", "seconds"),
    // "chunked", "lying-length" ("extra"), "not-xml", "declaration-only", "empty".
    void setHttpFault(
        const std::string& mode, const std::string& path = {}, const Params& params = {});
    void clearHttpFault(const std::string& path = {});
    // FTP fault: "wrong-password", "untrusted-cert", "other-host-cert" (the trusted CA's
    // certificate for another host name), "plain-ftp" (no TLS at all; a log-in sent in clear is
    // counted as "ftp USER in clear"), "no-size", "drop-retr", "stall-retr" (half
    // the file, then nothing for 30 s), "refuse-data" (the active-mode data connection is
    // refused: 425), "lost-data" (it never arrives), "small-file", "no-passive" (EPSV and PASV
    // answered 502), "no-active" (PORT and EPRT answered 502), "no-transfer-mode" (all four);
    // empty clears it. A server that accepts and never answers is vex::test::SilentServer
    // (silent_server.h).
    void setFtpFault(const std::string& mode);
    // The answer of the version service for a query key ("0108-14.0"; "*" for any key).
    void setVersionAnswer(const std::string& key, const std::string& xml);
    // A fault (HTTP modes above) for one query key, with an optional XML body for the modes
    // that cut it.
    void setVersionFault(const std::string& key, const std::string& mode, const Params& params = {},
        const std::string& xml = {});
    // Back to the initial scenario: no faults, the initial version answers, counters at zero.
    void reset();

    // How many times something happened since the start or the last reset(): "ftp connections",
    // "ftp logins", "ftp RETR <name>", "ftp RETR stalled", "ftp data refused", "ftp data lost",
    // "http <path>" (e.g. "http /sv/x.exe").
    int counter(const std::string& name);
    // The server's state and counters as JSON.
    std::string stateJson();
    // What the server logged so far.
    std::string logText() const;

    // A request to the server's control path; throws when the server refuses it.
    std::string control(
        const std::string& method, const std::string& target, const std::string& body = {});

    // The deterministic content publishOfSize() writes, for comparisons.
    static std::string contentOfSize(std::uintmax_t size);
    // True when both files exist and hold the same bytes.
    static bool sameContent(const std::filesystem::path& a, const std::filesystem::path& b);

private:
    bool start(std::string& failure);
    void stop();
    void sign(const std::filesystem::path& package, Signing signing, const std::string& version);

    Options options_;
    std::filesystem::path stateDir_;
    std::filesystem::path caFile_;
    std::filesystem::path untrustedCaFile_;
    std::filesystem::path publicKeyFile_;
    std::filesystem::path privateKeyFile_;
    std::filesystem::path packageDir_;
    std::string ftpUser_;
    std::string ftpPassword_;
    std::uint16_t httpPort_ = 0;
    std::uint16_t ftpPort_ = 0;
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
};

} // namespace vex::test
