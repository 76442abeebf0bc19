// One libcurl transfer run through the multi interface, so that the window keeps handling its
// events (through `tick`) while the network is slow.
#pragma once

#include <QString>

#include <curl/curl.h>

#include <functional>

namespace vex::vexinstall {

struct Settings;
struct RequestProxy;

class CurlTransfer {
public:
    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* handle() const { return easy_; }

    // Address, time-outs of the settings, proxy; redirections are never followed.
    void configure(const QString& url, const Settings& settings, const RequestProxy& proxy);
    // The vendor FTP server of the settings: explicit TLS on the control connection ("AUTH
    // TLS", then "PBSZ 0" and "PROT C"), TLS 1.2 or newer, peer and host verified against the
    // trust store of the settings, passive mode (EPSV, then PASV), binary, never a proxy.
    // `path` is relative to the log-in folder.
    void configureFtp(const QString& path, const Settings& settings);
    // Another address on the same connection.
    void setUrl(const QString& url);

    // Runs the transfer to its end, calling `tick` between network events. `cancelled` is
    // asked at every turn: true aborts the transfer with CURLE_ABORTED_BY_CALLBACK.
    // For FTP, setUrl() takes a path relative to the log-in folder.
    CURLcode run(const std::function<void()>& tick, const std::function<bool()>& cancelled = {});

    // The last FTP run found no passive data connection (the server refused EPSV and PASV, or
    // its data port could not be reached) and active mode is not tried yet.
    bool passiveFailed(CURLcode code) const;
    // Active mode from here on: the server connects to a port of ours.
    void useActiveMode();

    // The status code of the answer, -1 when none was received.
    long statusCode() const;
    // The proxy of configure() refused the request: it asked for credentials (407, also as the
    // answer to a tunnel's CONNECT), or answered 401 to the credentials it was given, as some
    // proxies do for a wrong password (the vendor's servers ask for none).
    bool proxyRefused() const;
    // The text of a failed run, in French for the common failures, with the server's reply
    // when it gave one.
    QString errorText(CURLcode code) const;

private:
    // What both protocols share: the error text, no signals, the time-outs.
    void configureCommon(const Settings& settings);
    CURL* easy_ = nullptr;
    // Keeps the connection between runs (the FTP session serves several commands).
    CURLM* multi_ = nullptr;
    QString ftpBase_;
    int stallSeconds_ = 0;
    bool stalled_ = false; // the last run stopped on our own stall check
    bool active_ = false; // FTP in active mode
    bool proxyCredentials_ = false;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

} // namespace vex::vexinstall
