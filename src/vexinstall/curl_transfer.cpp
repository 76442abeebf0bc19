#include "vexinstall/curl_transfer.h"

#include "vexinstall/network_errors.h"
#include "vexinstall/openssl_start.h"
#include "vexinstall/request_proxy.h"
#include "vexinstall/settings.h"

#include <QElapsedTimer>

#include <algorithm>
#include <mutex>
#include <new>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        startOpenSslWithoutConfiguration();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

// Adds the easy handle to the multi handle for one run, removed again on every path.
class MultiRun {
public:
    MultiRun(CURLM* multi, CURL* easy)
        : multi_(multi)
        , easy_(easy)
    {
        curl_multi_add_handle(multi_, easy_);
    }
    ~MultiRun() { curl_multi_remove_handle(multi_, easy_); }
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
    multi_ = curl_multi_init();
    if (easy_ == nullptr || multi_ == nullptr) {
        curl_easy_cleanup(easy_);
        curl_multi_cleanup(multi_);
        throw std::bad_alloc();
    }
}

CurlTransfer::~CurlTransfer()
{
    // The easy handle goes first: the connections it used live in the multi handle's cache.
    curl_easy_cleanup(easy_);
    curl_multi_cleanup(multi_);
}

void CurlTransfer::setUrl(const QString& url)
{
    const QString full = ftpBase_.isEmpty() ? url : ftpBase_ + url;
    curl_easy_setopt(easy_, CURLOPT_URL, full.toUtf8().constData());
}

void CurlTransfer::configureCommon(const Settings& settings)
{
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        easy_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connectTimeoutSeconds));
    // A transfer that moves no byte for the stall time-out is abandoned (see run()), and so is
    // one that stays under the minimum rate that long: a server may not trickle forever.
    stallSeconds_ = settings.stallTimeoutSeconds;
    curl_easy_setopt(
        easy_, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(settings.minimumRateBytesPerSecond));
    curl_easy_setopt(
        easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stallTimeoutSeconds));
}

void CurlTransfer::configureFtp(const QString& path, const Settings& settings)
{
    ftpBase_ = u"ftp://"_s + settings.ftpHost + u':' + QString::number(settings.ftpPort) + u'/';
    setUrl(path);
    configureCommon(settings);
    // Waits for the server's answer after a transfer, and for its connection in active mode.
    curl_easy_setopt(
        easy_, CURLOPT_FTP_RESPONSE_TIMEOUT, static_cast<long>(settings.stallTimeoutSeconds));
    // The server's data connection is a connection too: never waited for longer than one.
    curl_easy_setopt(easy_, CURLOPT_ACCEPTTIMEOUT_MS,
        std::min(10'000L, static_cast<long>(settings.connectTimeoutSeconds) * 1000L));
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");
    curl_easy_setopt(easy_, CURLOPT_USERNAME, settings.ftpUser.toUtf8().constData());
    curl_easy_setopt(easy_, CURLOPT_PASSWORD, settings.ftpPassword.toUtf8().constData());
    curl_easy_setopt(easy_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_CONTROL));
    curl_easy_setopt(easy_, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(easy_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.isEmpty())
        curl_easy_setopt(easy_, CURLOPT_CAINFO, settings.caFile.toUtf8().constData());
    else // Windows' own certificate store (libcurl ignores this where the system has none)
        curl_easy_setopt(easy_, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    // Passive mode (EPSV, then PASV): the data connection goes out from the school like the
    // control one, which its router lets through; active mode only after useActiveMode().
    curl_easy_setopt(easy_, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(easy_, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(easy_, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(easy_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
}

void CurlTransfer::configure(
    const QString& url, const Settings& settings, const RequestProxy& proxy)
{
    curl_easy_setopt(easy_, CURLOPT_URL, url.toUtf8().constData());
    configureCommon(settings);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "vexinstall");
    proxyCredentials_ = proxy.active && !proxy.userName.isEmpty();
    if (proxy.active) {
        curl_easy_setopt(easy_, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.host.toUtf8().constData());
        curl_easy_setopt(easy_, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
        if (proxyCredentials_) {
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
    stalled_ = false;
    // libcurl's low-speed check averages over several seconds: once bytes have flowed, a
    // transfer that stops would go on that much past the stall time-out. So the bytes are
    // watched here too, from the first one on.
    curl_off_t lastCount = 0;
    QElapsedTimer sinceLastByte;
    MultiRun multi(multi_, easy_);
    for (;;) {
        int running = 0;
        CURLMcode multiCode = curl_multi_perform(multi.get(), &running);
        if (multiCode != CURLM_OK)
            return CURLE_RECV_ERROR;
        if (running == 0)
            break;
        if (cancelled && cancelled())
            return CURLE_ABORTED_BY_CALLBACK;
        curl_off_t count = 0;
        curl_easy_getinfo(easy_, CURLINFO_SIZE_DOWNLOAD_T, &count);
        if (count != lastCount) {
            lastCount = count;
            sinceLastByte.start();
        } else if (stallSeconds_ > 0 && sinceLastByte.isValid()
            && sinceLastByte.hasExpired(stallSeconds_ * 1000LL)) {
            stalled_ = true;
            return CURLE_OPERATION_TIMEDOUT;
        }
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

bool CurlTransfer::passiveFailed(CURLcode code) const
{
    if (active_)
        return false;
    curl_off_t count = 0;
    curl_easy_getinfo(easy_, CURLINFO_SIZE_DOWNLOAD_T, &count);
    if (count > 0)
        return false; // the data connection was there: the transfer broke later
    switch (code) {
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_COULDNT_CONNECT: return true;
    case CURLE_OPERATION_TIMEDOUT: return !stalled_;
    default: return false;
    }
}

void CurlTransfer::useActiveMode()
{
    active_ = true;
    curl_easy_setopt(easy_, CURLOPT_FTPPORT, "-");
}

long CurlTransfer::statusCode() const
{
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code == 0 ? -1 : code;
}

bool CurlTransfer::proxyRefused() const
{
    long connectCode = 0;
    curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    const long status = statusCode();
    return connectCode == 407 || status == 407 || (proxyCredentials_ && status == 401);
}

QString CurlTransfer::errorText(CURLcode code) const
{
    if (stalled_ && code == CURLE_OPERATION_TIMEDOUT)
        return texteErreurReseau(
            code, u"aucun octet reçu pendant "_s + QString::number(stallSeconds_) + u" s"_s);
    // Only meaningful right after a failed run: libcurl may leave text there on success.
    QString reply;
    if (code != CURLE_OK && errorBuffer_[0] != '\0' && erreurAvecReponseServeur(code))
        reply = QString::fromUtf8(errorBuffer_);
    return texteErreurReseau(code, reply);
}

} // namespace vex::vexinstall
