/*
 * Downloads one package over HTTP with libcurl, then fetches its signature and passes both to
 * PackageFile::complete with the public key. A partial file is continued with a Range request when
 * the server still holds the same content. For one transfer, Telechargement points answer_ and
 * FHttp at objects on its own stack. onHeader fills the Answer, and onBody opens the file at the
 * first body byte of a 200 or 206 and writes each chunk while HttpWork reports percentages. After
 * the transfer, each failure becomes an EchecTransfert kind and, in most cases, a French text in
 * FError.
 */
#include "vexinstall/UConnexion.h"

#include "common/window_contract.h"
#include "vexinstall/curl_transfer.h"
#include "vexinstall/network_errors.h"
#include "vexinstall/package_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <memory>
#include <system_error>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

// What arrives of one answer.
struct TTelechargementHttp::Answer {
    long status = -1;
    QString reason; // the status line's reason phrase
    bool chunked = false;
    QString etag; // strong validators only
    QString lastModified;
    std::int64_t rangeStart = -1; // of a 206 answer's Content-Range
    std::int64_t rangeTotal = -1;
    std::int64_t offset = 0; // bytes of the file before this answer's body
    std::int64_t received = 0;
    // The last percentage given to the bar, so that it is not given again; -1 until the first one.
    int lastPosition = -1;
    // Set only when a Range header was sent; beginBody refuses a 206 without it.
    bool resumeAsked = false;
    // Set at the start of beginBody, so that the file is begun at most once per answer, even after
    // a failure.
    bool begun = false;
    // Points at Telechargement's local PackageFile and is valid only during that call.
    PackageFile* file = nullptr;
    QString writeError; // our own text when the body could not be stored
    bool writeFailed = false; // ... because the disk refused it
};

// A count of 250 out of 1000 gives 25. There is no percentage when curl reports no length (-1) or
// a zero length, or when the body is chunked.
std::optional<int> pourcentageProgression(std::int64_t count, std::int64_t length, bool chunked)
{
    if (length <= 0 || chunked)
        return std::nullopt;
    return static_cast<int>(count * 100 / length);
}

TTelechargementHttp::TTelechargementHttp(
    Settings settings, RequestProxy proxy, ProgressBar AProgressBar, WindowContract* window)
    : settings_(std::move(settings))
    , proxy_(std::move(proxy))
    , FProgressBar(std::move(AProgressBar))
{
    // Without a window, tick_ and cancelled_ stay empty and are passed to each transfer run as
    // they are.
    if (window != nullptr) {
        tick_ = [window] { window->tick(); };
        cancelled_ = [window] { return window->cancelled(); };
    }
}

TTelechargementHttp::~TTelechargementHttp() = default;

size_t TTelechargementHttp::onHeader(char* data, size_t size, size_t count, void* self)
{
    // answer_ is set only inside Telechargement, the only place that installs this callback.
    auto* answer = static_cast<TTelechargementHttp*>(self)->answer_;
    const size_t bytes = size * count;
    // curl hands over one header line at a time with its line end, which the trimming removes.
    QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer (after "100 Continue", say): forget the previous one's headers.
        answer->chunked = false;
        answer->etag.clear();
        answer->lastModified.clear();
        answer->rangeStart = answer->rangeTotal = -1;
        // "HTTP/1.1 404 Not Found": the reason phrase follows the second blank.
        qsizetype afterVersion = line.indexOf(' ');
        qsizetype afterCode = afterVersion < 0 ? -1 : line.indexOf(' ', afterVersion + 1);
        answer->reason = afterCode < 0 ? QString() : QString::fromLatin1(line.mid(afterCode + 1));
    } else {
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, such as the blank line that ends the headers, gives an empty
        // name and matches nothing.
        const QByteArray name = line.left(colon < 0 ? 0 : colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding")
            answer->chunked = value.toLower().contains("chunked");
        else if (name == "etag" && !value.startsWith("W/"))
            answer->etag = QString::fromLatin1(value);
        else if (name == "last-modified")
            answer->lastModified = QString::fromLatin1(value);
        else if (name == "content-range" && value.startsWith("bytes ")) {
            // "bytes 100-999/1000"
            const QByteArray range = value.mid(6);
            const qsizetype dash = range.indexOf('-');
            const qsizetype slash = range.indexOf('/');
            // A start before the dash and a total after the slash are required. For "bytes
            // 100-999/1000" this gives 100 and 1000, and a "*" total reads as 0.
            if (dash > 0 && slash > dash) {
                answer->rangeStart = range.left(dash).toLongLong();
                answer->rangeTotal = range.mid(slash + 1).toLongLong();
            }
        }
    }
    // Returning fewer bytes than it was given would make curl abort the transfer.
    return bytes;
}

size_t TTelechargementHttp::onBody(char* data, size_t size, size_t count, void* self)
{
    return static_cast<TTelechargementHttp*>(self)->writeBody(data, size * count);
}

size_t TTelechargementHttp::writeBody(const char* data, size_t bytes)
{
    Answer& answer = *answer_;
    const long status = FHttp->statusCode();
    if (status != 200 && status != 206)
        return bytes; // an error page: neither kept nor counted
    // The file opens only when the first kept byte arrives, after the final answer's headers.
    // Returning 0 makes curl end with a write error, which Telechargement sorts out through
    // writeError and writeFailed.
    if (!answer.begun && !beginBody())
        return 0;
    // offset plus received is the position in the whole file: resuming at 4000 and receiving 1000
    // reports 5000.
    answer.received += static_cast<std::int64_t>(bytes);
    HttpWork(answer.offset + answer.received);
    // A refused write sets writeFailed, which Telechargement reports as Ecriture.
    if (!answer.file->write(data, static_cast<std::int64_t>(bytes))) {
        answer.writeError = answer.file->errorText();
        answer.writeFailed = true;
        return 0;
    }
    return bytes;
}

bool TTelechargementHttp::beginBody()
{
    Answer& answer = *answer_;
    answer.begun = true;
    PartialDescription description;
    // A strong ETag is preferred and Last-Modified stands in for it. With neither, the validator
    // is empty and a later attempt cannot resume.
    description.httpValidator = answer.etag.isEmpty() ? answer.lastModified : answer.etag;
    const long status = FHttp->statusCode();
    bool resume = false;
    if (status == 206) {
        // Only the range asked for continues the partial file.
        if (!answer.resumeAsked || answer.rangeStart != answer.file->present()) {
            // writeFailed stays false, so Telechargement reports this case as Indisponible, not
            // Ecriture.
            answer.writeError = u"réponse partielle inattendue"_s;
            return false;
        }
        resume = true;
        description.total = answer.rangeTotal;
        // The earlier description's ftpTime carries over into the continued file's description.
        description.ftpTime = answer.file->description().ftpTime;
        answer.offset = answer.file->present();
    } else {
        curl_off_t length = -1;
        // For a 200, curl's Content-Length becomes the expected total, or -1 when the server gave
        // none.
        curl_easy_getinfo(FHttp->handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        description.total = length;
        // The content's modification time, in the FTP validator's terms: an FTP attempt may
        // continue this file when the FTP server's copy has the same time and size.
        if (!answer.lastModified.isEmpty()) {
            const time_t modified
                = curl_getdate(answer.lastModified.toLatin1().constData(), nullptr);
            // curl_getdate gives -1 for a date it cannot read, and ftpTime then stays empty.
            if (modified >= 0)
                description.ftpTime = QString::number(static_cast<qlonglong>(modified));
        }
    }
    // A failure to begin the file is treated like a disk refusal and reported as Ecriture.
    if (!answer.file->begin(resume, description)) {
        answer.writeError = answer.file->errorText();
        answer.writeFailed = true;
        return false;
    }
    return true;
}

void TTelechargementHttp::HttpWork(std::int64_t AWorkCount)
{
    // Does nothing outside a transfer or without a bar callback.
    if (FHttp == nullptr || !FProgressBar)
        return;
    curl_off_t length = -1;
    curl_easy_getinfo(FHttp->handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // Take 4000 bytes present and a 206 of 6000 bytes: the length becomes 10000, against which
    // offset plus received is measured.
    if (length > 0)
        length += answer_->offset; // a continued file: the bar tells the whole file
    std::optional<int> position = pourcentageProgression(AWorkCount, length, answer_->chunked);
    // The bar is called once per new percentage, not once per chunk.
    if (position && *position != answer_->lastPosition) {
        answer_->lastPosition = *position;
        FProgressBar(*position);
    }
}

void TTelechargementHttp::fail(
    EchecTransfert kind, long status, const QString& errorText, const QString& statusText)
{
    FEchec = kind;
    FError = u"Impossible de télécharger depuis "_s + settings_.packageBaseAddress()
        + u"\nErreur HTTP "_s + QString::number(status) + u" : "_s + errorText + u" | "_s
        + statusText;
}

std::optional<QByteArray> TTelechargementHttp::fetchSignature(const QString& ATargetFile)
{
    struct Sink {
        QByteArray bytes;
        static size_t onBody(char* data, size_t size, size_t count, void* self)
        {
            auto* sink = static_cast<Sink*>(self);
            // A signature is 64 bytes: anything much longer is not one.
            if (sink->bytes.size() + static_cast<qsizetype>(size * count) > 4096)
                return 0;
            sink->bytes.append(data, static_cast<qsizetype>(size * count));
            return size * count;
        }
    } sink;
    CurlTransfer transfer;
    transfer.configure(settings_.packageBaseAddress() + ATargetFile + u".sig"_s, settings_, proxy_);
    curl_easy_setopt(transfer.handle(), CURLOPT_WRITEFUNCTION, &Sink::onBody);
    curl_easy_setopt(transfer.handle(), CURLOPT_WRITEDATA, &sink);
    // Any curl error or any status other than 200 counts as no signature.
    if (transfer.run(tick_, cancelled_) != CURLE_OK || transfer.statusCode() != 200)
        return std::nullopt;
    return sink.bytes;
}

bool TTelechargementHttp::Telechargement(const QString& ATargetFile, const QString& ALocalFile)
{
    // The destination is emptied first, so the final existence check can only find a file that
    // this call produced.
    if (QFileInfo::exists(ALocalFile))
        QFile::remove(ALocalFile);
    FEchec = EchecTransfert::Aucun;
    if (settings_.signingPublicKey.isEmpty()) {
        // Nothing that cannot be verified is fetched.
        FEchec = EchecTransfert::Signature;
        FError = QString::fromUtf16(kCleSignatureAbsente);
        return false;
    }

    PackageFile file(ALocalFile, settings_, FControles);
    file.prepare();
    Answer answer;
    answer.file = &file;
    CurlTransfer transfer;
    answer_ = &answer;
    FHttp = &transfer;
    // Clears FHttp and answer_ on every return, because both point at objects in this frame that
    // are about to go.
    struct Detach {
        TTelechargementHttp* self;
        ~Detach()
        {
            self->FHttp = nullptr;
            self->answer_ = nullptr;
        }
    } detach { this };

    transfer.configure(settings_.packageBaseAddress() + ATargetFile, settings_, proxy_);
    CURL* easy = transfer.handle();
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // Larger chunks mean fewer calls to onBody and HttpWork.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
    // Continues what an interrupted attempt left, if the server still has the same file.
    const PartialDescription& left = file.description();
    curl_slist* headers = nullptr;
    // A resume needs bytes already present, a validator to send, and a total that is unknown or
    // not yet reached. With 4000 of 10000 bytes present, it sends "Range: bytes=4000-".
    if (file.present() > 0 && !left.httpValidator.isEmpty()
        && (left.total < 0 || file.present() < left.total)) {
        answer.resumeAsked = true;
        headers = curl_slist_append(headers,
            ("Range: bytes=" + QByteArray::number(static_cast<qlonglong>(file.present())) + '-')
                .constData());
        // When the validator no longer matches, the server answers the If-Range with a full 200,
        // which beginBody begins with resume false.
        headers
            = curl_slist_append(headers, ("If-Range: " + left.httpValidator.toUtf8()).constData());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
    // Frees the header list on every return, after curl has finished with it. A null list is
    // allowed.
    struct FreeHeaders {
        curl_slist* list;
        ~FreeHeaders() { curl_slist_free_all(list); }
    } freeHeaders { headers };

    CURLcode code = transfer.run(tick_, cancelled_);
    long status = transfer.statusCode();
    // Checked first, so a refused proxy is reported as Indisponible whatever curl's code is.
    if (transfer.proxyRefused()) {
        fail(EchecTransfert::Indisponible, status, QString::fromUtf16(kRefusProxy), answer.reason);
        return false;
    }
    // A callback that returned 0 ends curl with an error, and writeFailed separates a disk refusal
    // from a refused partial answer.
    if (code != CURLE_OK && answer.writeFailed) {
        fail(EchecTransfert::Ecriture, status, answer.writeError, answer.reason);
        return false;
    }
    if (code != CURLE_OK) {
        // A refused 206 leaves writeError set without writeFailed and becomes Indisponible. Other
        // curl errors are sorted by genreEchec.
        fail(answer.writeError.isEmpty() ? genreEchec(code) : EchecTransfert::Indisponible, status,
            answer.writeError.isEmpty() ? transfer.errorText(code) : answer.writeError,
            answer.reason);
        return false;
    }
    if (status >= 300) {
        // A server in trouble may answer later; a refusal stays one.
        fail(status >= 500 ? EchecTransfert::Reseau : EchecTransfert::Indisponible, status,
            status < 400 ? u"redirection non suivie"_s : u"le serveur a refusé la demande"_s,
            answer.reason);
        return false;
    }
    // Any other status below 300 ends here with only FEchec set.
    if (status != 200 && status != 206) {
        FEchec = EchecTransfert::Indisponible;
        return false;
    }
    if (!answer.begun && !beginBody()) { // an empty package still becomes a file
        fail(answer.writeFailed ? EchecTransfert::Ecriture : EchecTransfert::Indisponible, status,
            answer.writeError, answer.reason);
        return false;
    }

    // The signature is fetched only after the whole package has been written.
    std::optional<QByteArray> signature = fetchSignature(ATargetFile);
    if (!signature) {
        file.discard();
        FError = signatureAbsente();
        FEchec = EchecTransfert::Signature;
        return false;
    }
    // A refusal carries its own text and kind. No refusal means the package was accepted.
    if (std::optional<RefusPaquet> refused
        = file.complete(*signature, settings_.signingPublicKey)) {
        FError = refused->texte;
        FEchec = refused->genre;
        return false;
    }
    // Success still requires the destination file to exist, since it was removed at the start.
    return QFileInfo::exists(ALocalFile);
}

} // namespace vex::vexinstall
