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

    // Runs the transfer to its end, calling `tick` between network events. `cancelled` is
    // asked at every turn: true aborts the transfer with CURLE_ABORTED_BY_CALLBACK.
    CURLcode run(const std::function<void()>& tick, const std::function<bool()>& cancelled = {});

    // The status code of the answer, -1 when none was received.
    long statusCode() const;
    // The text of a failed run: libcurl's text for the code, with its detail when it gave one.
    QString errorText(CURLcode code) const;

private:
    CURL* easy_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

} // namespace vex::vexinstall
