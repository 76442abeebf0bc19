#include "vexinstall/package_file.h"

#include "vexinstall/background_hasher.h"
#include "vexinstall/package_signature.h"
#include "vexinstall/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>
#include <vector>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

QString infoPathFor(const QString& partial)
{
    return partial + u".info"_s;
}

QString lockPathFor(const QString& partial)
{
    return partial + u".lock"_s;
}

PartialDescription readDescription(const QString& partial)
{
    PartialDescription description;
    QFile file(infoPathFor(partial));
    if (!file.open(QIODevice::ReadOnly))
        return description;
    const QList<QByteArray> lines = file.read(16 * 1024).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        if (name == "total")
            description.total = value.toLongLong();
        else if (name == "http")
            description.httpValidator = value;
        else if (name == "ftp")
            description.ftpTime = value;
    }
    return description;
}

bool writeDescription(const QString& partial, const PartialDescription& description)
{
    QSaveFile file(infoPathFor(partial));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Header values carry no line ends (libcurl hands each header line alone).
    file.write("total=" + QByteArray::number(static_cast<qlonglong>(description.total)) + '\n');
    file.write("http=" + description.httpValidator.toUtf8() + '\n');
    file.write("ftp=" + description.ftpTime.toUtf8() + '\n');
    return file.commit();
}

} // namespace

QString signatureAbsente()
{
    return u"La signature du paquet est absente sur le serveur : le fichier téléchargé a été "
           "supprimé."_s;
}

QString PackageFile::partialPathFor(const QString& packagePath)
{
    return packagePath + u".part"_s;
}

PackageFile::PackageFile(QString packagePath)
    : packagePath_(std::move(packagePath))
    , partialPath_(partialPathFor(packagePath_))
{ }

PackageFile::~PackageFile()
{
    release();
}

void PackageFile::release()
{
    if (file_) {
        file_->close();
        if (!shared_)
            file_->remove();
        file_.reset();
    }
    lock_.reset(); // unlocks and removes the lock file
}

void PackageFile::prepare()
{
    lock_ = std::make_unique<QLockFile>(lockPathFor(partialPath_));
    lock_->setStaleLockTime(0); // a lock outlives no process: only a live holder counts
    shared_ = lock_->tryLock(0);
    if (!shared_) {
        lock_.reset();
        return;
    }
    present_ = QFileInfo(partialPath_).size();
    description_ = present_ > 0 ? readDescription(partialPath_) : PartialDescription {};
}

bool PackageFile::begin(bool resume, const PartialDescription& description)
{
    if (file_)
        file_->close();
    file_.reset();
    if (shared_) {
        file_ = std::make_unique<QFile>(partialPath_);
        const bool continuing = resume && present_ > 0;
        // Unbuffered: each block the network hands over goes straight to the disk, so what
        // lies in the file is what a later attempt may continue.
        const QIODevice::OpenMode mode = QIODevice::Unbuffered
            | (continuing ? QIODevice::WriteOnly | QIODevice::Append
                          : QIODevice::WriteOnly | QIODevice::Truncate);
        if (!continuing)
            present_ = 0;
        if (!file_->open(mode)) {
            errorText_ = u"Impossible de créer le fichier %1 : %2"_s.arg(
                QDir::toNativeSeparators(packagePath_), file_->errorString());
            file_.reset();
            return false;
        }
        hasher_ = std::make_unique<BackgroundHasher>();
        if (continuing && !hashPresent()) {
            errorText_ = u"Impossible de lire le fichier %1."_s.arg(
                QDir::toNativeSeparators(partialPath_));
            file_.reset();
            return false;
        }
        file_->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        description_ = description;
        writeDescription(partialPath_, description_);
        return true;
    }
    QFileInfo target(packagePath_);
    auto temporary = std::make_unique<QTemporaryFile>(
        target.dir().filePath(target.fileName() + u".XXXXXX.part"_s));
    temporary->setAutoRemove(false); // release() removes it unless it became the package
    if (!temporary->open()) {
        errorText_ = u"Impossible de créer le fichier %1 : %2"_s.arg(
            QDir::toNativeSeparators(packagePath_), temporary->errorString());
        return false;
    }
    present_ = 0;
    file_ = std::move(temporary);
    hasher_ = std::make_unique<BackgroundHasher>();
    return true;
}

bool PackageFile::hashPresent()
{
    QFile existing(partialPath_);
    if (!existing.open(QIODevice::ReadOnly))
        return false;
    std::vector<char> block(256 * 1024);
    std::int64_t left = present_;
    while (left > 0) {
        const qint64 count = existing.read(
            block.data(), std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
        if (count <= 0)
            return false;
        hasher_->update(block.data(), static_cast<std::size_t>(count));
        left -= count;
    }
    return true;
}

bool PackageFile::write(const char* data, std::int64_t bytes)
{
    if (!file_ && !begin(false, {}))
        return false;
    if (file_->write(data, bytes) == bytes) {
        hasher_->update(data, static_cast<std::size_t>(bytes));
        return true;
    }
    errorText_ = u"Impossible d'écrire le fichier %1 : %2"_s.arg(
        QDir::toNativeSeparators(packagePath_), file_->errorString());
    return false;
}

std::optional<QString> PackageFile::complete(
    const QByteArray& signature, const QString& publicKeyPem)
{
    if (!file_ && !begin(false, {}))
        return errorText_; // an empty package still becomes a file
    if (!file_->flush()) {
        errorText_ = u"Impossible d'écrire le fichier %1 : %2"_s.arg(
            QDir::toNativeSeparators(packagePath_), file_->errorString());
        discard();
        return errorText_;
    }
    const QString written = file_->fileName();
    file_->close();
    if (publicKeyPem.isEmpty()) {
        discard();
        return QString::fromUtf16(kCleSignatureAbsente);
    }
    std::string why;
    const std::optional<PackageDigest> digest = hasher_->finish();
    const std::string shown = "« " + QDir::toNativeSeparators(written).toStdString() + " »";
    bool accepted = false;
    if (!digest) {
        why = "Empreinte SHA-256 indisponible.";
    } else if (signature.size() != static_cast<qsizetype>(kSignatureSize)) {
        why = "La signature du fichier " + shown + " est illisible.";
    } else {
        accepted = verifyDigestSignature(*digest,
            std::string_view(signature.constData(), kSignatureSize), publicKeyPem.toStdString(),
            &why);
        if (!accepted && why == "La signature ne correspond pas.")
            why = "La signature ne correspond pas au fichier " + shown + ".";
    }
    if (!accepted) {
        discard();
        return QString::fromStdString(why) + u" Le fichier téléchargé a été supprimé."_s;
    }
    // The package runs on its own: as on Windows, any user may start it.
    QFile::setPermissions(written,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
    std::error_code error;
    std::filesystem::rename(written.toStdU16String(), packagePath_.toStdU16String(), error);
    if (error) {
        errorText_ = u"Impossible d'écrire le fichier %1 : %2"_s.arg(
            QDir::toNativeSeparators(packagePath_), QString::fromStdString(error.message()));
        discard();
        return errorText_;
    }
    QFile::remove(infoPathFor(partialPath_));
    file_.reset();
    return std::nullopt;
}

void PackageFile::discard()
{
    if (file_) {
        file_->close();
        file_->remove();
        file_.reset();
    } else if (shared_ && lock_) {
        QFile::remove(partialPath_);
    }
    if (shared_ && lock_)
        QFile::remove(infoPathFor(partialPath_));
    present_ = 0;
}

void PackageFile::removeStalePartials(const QString& folder, const QString& keep)
{
    const QDir dir(folder);
    // "<package>.exe.part" only: the private files of other transfers ("…exe.XXXXXX.part")
    // carry no lock and are left to their owners.
    const QStringList partials = dir.entryList({ u"*.exe.part"_s }, QDir::Files | QDir::Hidden);
    for (const QString& name : partials) {
        if (name == keep + u".part"_s)
            continue;
        const QString partial = dir.filePath(name);
        QLockFile lock(lockPathFor(partial));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue; // another download centre is writing it
        QFile::remove(partial);
        QFile::remove(infoPathFor(partial));
    }
}

} // namespace vex::vexinstall
