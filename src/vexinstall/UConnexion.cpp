#include "vexinstall/UConnexion.h"

#include "vexinstall/curl_transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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
    std::int64_t received = 0;
    int lastPosition = -1;
    std::unique_ptr<QTemporaryFile> file;
    QString localFile;
    QString writeError; // our own text when the body could not be stored
};

std::optional<int> pourcentageProgression(std::int64_t count, std::int64_t length, bool chunked)
{
    if (length <= 0 || chunked)
        return std::nullopt;
    return static_cast<int>(count * 100 / length);
}

TTelechargementHttp::TTelechargementHttp(
    Settings settings, RequestProxy proxy, ProgressBar AProgressBar)
    : settings_(std::move(settings))
    , proxy_(std::move(proxy))
    , FProgressBar(std::move(AProgressBar))
{ }

TTelechargementHttp::~TTelechargementHttp() = default;

size_t TTelechargementHttp::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* answer = static_cast<TTelechargementHttp*>(self)->answer_;
    const size_t bytes = size * count;
    QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer (after "100 Continue", say): forget the previous one's headers.
        answer->chunked = false;
        // "HTTP/1.1 404 Not Found": the reason phrase follows the second blank.
        qsizetype afterVersion = line.indexOf(' ');
        qsizetype afterCode = afterVersion < 0 ? -1 : line.indexOf(' ', afterVersion + 1);
        answer->reason = afterCode < 0 ? QString() : QString::fromLatin1(line.mid(afterCode + 1));
    } else if (line.toLower().startsWith("transfer-encoding:")) {
        answer->chunked = line.toLower().contains("chunked");
    }
    return bytes;
}

size_t TTelechargementHttp::onBody(char* data, size_t size, size_t count, void* self)
{
    return static_cast<TTelechargementHttp*>(self)->writeBody(data, size * count);
}

size_t TTelechargementHttp::writeBody(const char* data, size_t bytes)
{
    Answer& answer = *answer_;
    long status = FHttp->statusCode();
    answer.received += static_cast<std::int64_t>(bytes);
    HttpWork(answer.received);
    if (status != 200)
        return bytes; // an error page: not kept
    if (!openFile())
        return 0;
    if (answer.file->write(data, static_cast<qint64>(bytes)) != static_cast<qint64>(bytes)) {
        answer.writeError = u"Impossible d'écrire le fichier %1 : %2"_s.arg(
            QDir::toNativeSeparators(answer.localFile), answer.file->errorString());
        return 0;
    }
    return bytes;
}

bool TTelechargementHttp::openFile()
{
    Answer& answer = *answer_;
    if (answer.file)
        return true;
    QFileInfo target(answer.localFile);
    answer.file = std::make_unique<QTemporaryFile>(
        target.dir().filePath(target.fileName() + u".XXXXXX.part"_s));
    if (answer.file->open())
        return true;
    // Named as the user knows it, not by the temporary name pattern.
    answer.writeError = u"Impossible de créer le fichier %1 : %2"_s.arg(
        QDir::toNativeSeparators(answer.localFile), answer.file->errorString());
    return false;
}

void TTelechargementHttp::HttpWork(std::int64_t AWorkCount)
{
    if (FHttp == nullptr || !FProgressBar)
        return;
    curl_off_t length = -1;
    curl_easy_getinfo(FHttp->handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<int> position = pourcentageProgression(AWorkCount, length, answer_->chunked);
    if (position && *position != answer_->lastPosition) {
        answer_->lastPosition = *position;
        FProgressBar(*position);
    }
}

void TTelechargementHttp::fail(long status, const QString& errorText, const QString& statusText)
{
    FError = u"Impossible de télécharger depuis "_s + settings_.packageBaseAddress()
        + u"\nErreur HTTP "_s + QString::number(status) + u" : "_s + errorText + u" | "_s
        + statusText;
}

bool TTelechargementHttp::Telechargement(const QString& ATargetFile, const QString& ALocalFile)
{
    if (QFileInfo::exists(ALocalFile))
        QFile::remove(ALocalFile);

    Answer answer;
    answer.localFile = ALocalFile;
    CurlTransfer transfer;
    answer_ = &answer;
    FHttp = &transfer;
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
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);

    CURLcode code = transfer.run(tick, annulation);
    long status = transfer.statusCode();
    if (code != CURLE_OK) {
        fail(status, answer.writeError.isEmpty() ? transfer.errorText(code) : answer.writeError,
            answer.reason);
        return false;
    }
    if (status >= 300) {
        fail(status,
            status < 400 ? u"redirection non suivie"_s : u"le serveur a refusé la demande"_s,
            answer.reason);
        return false;
    }
    if (status != 200)
        return false;

    // An empty package still becomes a file.
    if (!openFile()) {
        fail(200, answer.writeError, answer.reason);
        return false;
    }
    if (!answer.file->flush()) {
        fail(200,
            u"Impossible d'écrire le fichier %1 : %2"_s.arg(
                QDir::toNativeSeparators(ALocalFile), answer.file->errorString()),
            answer.reason);
        return false;
    }
    answer.file->setPermissions(
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString temporary = answer.file->fileName();
    answer.file->close();
    if (verification) {
        if (std::optional<QString> refused = verification(temporary)) {
            FError = *refused;
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary.toStdU16String(), ALocalFile.toStdU16String(), error);
    if (error) {
        fail(200,
            u"Impossible d'écrire le fichier %1 : %2"_s.arg(
                QDir::toNativeSeparators(ALocalFile), QString::fromStdString(error.message())),
            answer.reason);
        return false;
    }
    answer.file->setAutoRemove(false);
    return QFileInfo::exists(ALocalFile);
}

} // namespace vex::vexinstall
