#include "vexinstall/curl_transfer.h"

#include "vexinstall/request_proxy.h"
#include "vexinstall/settings.h"

#include <mutex>
#include <new>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns a multi handle with one easy handle added, removed again on every path.
class MultiRun {
public:
    explicit MultiRun(CURL* easy)
        : multi_(curl_multi_init())
        , easy_(easy)
    {
        if (multi_ == nullptr)
            throw std::bad_alloc();
        curl_multi_add_handle(multi_, easy_);
    }
    ~MultiRun()
    {
        curl_multi_remove_handle(multi_, easy_);
        curl_multi_cleanup(multi_);
    }
    MultiRun(const MultiRun&) = delete;
    MultiRun& operator=(const MultiRun&) = delete;
    CURLM* get() const { return multi_; }

private:
    CURLM* multi_;
    CURL* easy_;
};

} // namespace

CurlTransfer::CurlTransfer()
{
    initialiseOnce();
    easy_ = curl_easy_init();
    if (easy_ == nullptr)
        throw std::bad_alloc();
}

CurlTransfer::~CurlTransfer()
{
    curl_easy_cleanup(easy_);
}

void CurlTransfer::configure(
    const QString& url, const Settings& settings, const RequestProxy& proxy)
{
    curl_easy_setopt(easy_, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        easy_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connectTimeoutSeconds));
    // A transfer that moves no byte for the stall time-out is abandoned.
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(
        easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stallTimeoutSeconds));
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "vexinstall");
    if (proxy.active) {
        curl_easy_setopt(easy_, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.host.toUtf8().constData());
        curl_easy_setopt(easy_, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
        if (!proxy.userName.isEmpty()) {
            curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, proxy.userName.toUtf8().constData());
            curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, proxy.password.toUtf8().constData());
        }
    } else {
        // Explicitly none: libcurl would otherwise take http_proxy from the environment.
        curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    }
}

CURLcode CurlTransfer::run(
    const std::function<void()>& tick, const std::function<bool()>& cancelled)
{
    errorBuffer_[0] = '\0';
    MultiRun multi(easy_);
    for (;;) {
        int running = 0;
        CURLMcode multiCode = curl_multi_perform(multi.get(), &running);
        if (multiCode != CURLM_OK)
            return CURLE_RECV_ERROR;
        if (running == 0)
            break;
        if (cancelled && cancelled())
            return CURLE_ABORTED_BY_CALLBACK;
        if (tick)
            tick();
        curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_)
            return message->data.result;
    return CURLE_RECV_ERROR;
}

long CurlTransfer::statusCode() const
{
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code == 0 ? -1 : code;
}

QString CurlTransfer::errorText(CURLcode code) const
{
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    // Only meaningful right after a failed run: libcurl may leave text there on success.
    if (code != CURLE_OK && errorBuffer_[0] != '\0')
        text += u" ("_s + QString::fromUtf8(errorBuffer_) + u')';
    return text;
}

} // namespace vex::vexinstall
