/*
 * Writes one downloaded package to disk and turns it into a verified, held package. prepare()
 * takes the lock beside "<package>.part" and reads what an earlier attempt left there. begin()
 * opens that partial file, either continued or new, or a private temporary file when another
 * process holds the lock. write() appends each block and feeds the background hasher. complete()
 * holds the finished file, compares the digest read through the hold with the streamed one, checks
 * the signed statement and renames the held file to the package's name; any refusal deletes what
 * was written.
 */
#include "vexinstall/package_file.h"

#include "platform/held_file.h"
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

// Reads "name=value" lines from the first 16 KiB of the description file. Lines without '=' and
// unknown names are skipped. A missing or unreadable file leaves every field at its default (total
// -1), while a total that does not parse as a number reads as 0.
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

// QSaveFile replaces the description only on commit(), so an interrupted write leaves the previous
// one whole; false when opening or committing fails.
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

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Rounds up to whole mebibytes: 1 byte and 1048576 bytes both show as "1 Mo", and 1048577 bytes as
// "2 Mo".
QString megaOctets(std::int64_t bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20) + u" Mo"_s;
}

QString supprime()
{
    return u" Le fichier téléchargé a été supprimé."_s;
}

// Why a file could not be held for its check.
QString nonRetenu(const QString& file, const std::error_code& error)
{
    // complete() counts these two errors as a refusal of the package itself, and any other error
    // as a fault of the disk.
    if (error == std::errc::text_file_busy)
        return u"Le fichier "_s + file
            + u" est ouvert en écriture par un autre programme : il n'est pas installé."_s;
    if (error == std::errc::permission_denied)
        return u"Le fichier "_s + file
            + u" peut être modifié par d'autres comptes : il n'est pas installé."_s;
    return u"Impossible de lire le fichier "_s + file + u" : "_s
        + QString::fromLocal8Bit(error.message()) + u'.';
}

// The digest read through the held handle, checked against the signed statement.
bool checkHeld(platform::HeldFile& held, const QByteArray& signature, const QString& publicKeyPem,
    const PackageExpectation& expected, const std::optional<PackageDigest>& streamed,
    const QString& shown, std::string& version, QString& why)
{
    // The signature is checked first, so a statement it does not authenticate ends the check
    // before any byte of the file is read.
    std::string reason;
    const auto statement = readSignedStatement(
        std::string_view(signature.constData(), static_cast<std::size_t>(signature.size())),
        publicKeyPem.toStdString(), &reason);
    if (!statement) {
        // The library's French reasons are matched word for word so that the message can name the
        // file; any other reason is shown as given.
        if (reason == "La signature ne correspond pas.")
            why = u"La signature ne correspond pas au fichier "_s + shown + u'.';
        else if (reason == "La signature est illisible.")
            why = u"La signature du fichier "_s + shown + u" est illisible."_s;
        else
            why = QString::fromStdString(reason);
        return false;
    }
    // The digest is taken from the start of the held handle, so a failed rewind and a failed read
    // give the same message.
    const auto digest = held.rewind()
        ? streamDigest(
            [&held](void* buffer, std::size_t size) { return held.read(buffer, size); }, &reason)
        : std::nullopt;
    if (!digest) {
        why = u"Impossible de lire le fichier "_s + shown + u'.';
        return false;
    }
    // The streamed digest covers the bytes as they were written, so a difference means the file
    // changed on disk between the write and the hold. verifyHeldPackage passes none, which skips
    // this test.
    if (streamed && *streamed != *digest) {
        why = u"Le fichier "_s + shown
            + u" a été modifié sur le disque pendant le téléchargement."_s;
        return false;
    }
    // The statement is compared with the digest and with the expected name, version and floor;
    // `version` is set only once every test has passed.
    if (!statementFits(*statement, *digest, expected, &reason)) {
        why = reason == "La signature ne correspond pas."
            ? u"La signature ne correspond pas au fichier "_s + shown + u'.'
            : QString::fromStdString(reason);
        return false;
    }
    version = statement->version;
    return true;
}

} // namespace

// Defined here, where HeldFile is a complete type, so that the unique_ptr member can be destroyed
// and moved.
VerifiedPackage::VerifiedPackage() = default;
VerifiedPackage::~VerifiedPackage() = default;
VerifiedPackage::VerifiedPackage(VerifiedPackage&&) noexcept = default;
VerifiedPackage& VerifiedPackage::operator=(VerifiedPackage&&) noexcept = default;

std::optional<VerifiedPackage> verifyHeldPackage(const QString& package,
    const QByteArray& signature, const QString& publicKeyPem, PackageExpectation expected,
    QString& why)
{
    const QString shown = u"« "_s + QDir::toNativeSeparators(package) + u" »"_s;
    std::error_code error;
    std::unique_ptr<platform::HeldFile> held
        = platform::HeldFile::hold(toPath(package), false, error);
    if (!held) {
        why = nonRetenu(shown, error);
        return std::nullopt;
    }
    // With no name asked for, the package's own file name is expected, as the PackageFile
    // constructor does for a download.
    if (expected.fileName.empty())
        expected.fileName = QFileInfo(package).fileName().toStdString();
    VerifiedPackage verified;
    if (!checkHeld(
            *held, signature, publicKeyPem, expected, std::nullopt, shown, verified.version, why))
        return std::nullopt;
    // The hold moves into the result, so the file stays held for as long as the caller keeps it.
    verified.file = std::move(held);
    return verified;
}

QString signatureAbsente()
{
    return u"La signature du paquet est absente sur le serveur : le fichier téléchargé a été "
           "supprimé."_s;
}

QString PackageFile::partialPathFor(const QString& packagePath)
{
    return packagePath + u".part"_s;
}

PackageFile::PackageFile(QString packagePath, const Settings& settings, PackageChecks checks)
    : packagePath_(std::move(packagePath))
    , partialPath_(partialPathFor(packagePath_))
    , maxBytes_(settings.maxPackageBytes)
    , diskMargin_(settings.freeSpaceMarginBytes)
    , checks_(std::move(checks))
{
    if (checks_.expected.fileName.empty())
        checks_.expected.fileName = QFileInfo(packagePath_).fileName().toStdString();
}

// Records the text and marks the package itself as refused through checks_.refused when a flag was
// given. It returns false, so callers can return its result directly.
bool PackageFile::refuse(QString text)
{
    errorText_ = std::move(text);
    if (checks_.refused)
        *checks_.refused = true;
    return false;
}

bool PackageFile::fitsOnDisk(std::int64_t total)
{
    if (total < 0)
        return true; // not announced: write() counts
    if (total > maxBytes_)
        return refuse(u"Le paquet annoncé par le serveur (%1) dépasse la taille maximale "
                      "autorisée (%2) : le téléchargement est refusé."_s.arg(
                          megaOctets(total), megaOctets(maxBytes_)));
    // Only the bytes still to come need space: with 30 Mo present of 100 Mo announced, 70 Mo are
    // needed. With 500 Mo available and a 100 Mo margin, 450 Mo needed is refused. An error, or a
    // space the library reports as unknown (all ones), skips this test; the size limit above still
    // applies.
    std::error_code error;
    const auto space
        = std::filesystem::space(toPath(QFileInfo(packagePath_).absolutePath()), error);
    const std::int64_t needed = total - present_;
    if (!error && space.available != static_cast<std::uintmax_t>(-1)
        && needed > static_cast<std::int64_t>(space.available) - diskMargin_)
        return refuse(u"Espace disque insuffisant : le paquet annoncé par le serveur (%1) ne "
                      "laisserait pas %2 libres sur le disque (%3 disponibles). Le "
                      "téléchargement est refusé."_s.arg(megaOctets(total), megaOctets(diskMargin_),
                          megaOctets(static_cast<std::int64_t>(space.available))));
    return true;
}

PackageFile::~PackageFile()
{
    release();
}

// complete() resets file_ before renaming, so an open file here is always an unfinished one. A
// private file is removed, while a shared partial file stays on disk for a later attempt to
// continue.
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
    // tryLock(0) does not wait. When it is refused, lock_ is reset, so that discard() and
    // complete() leave the other holder's partial file and description alone.
    shared_ = lock_->tryLock(0);
    if (!shared_) {
        lock_.reset();
        return;
    }
    // What another account left may hold anything: it is never continued.
    for (const QString& file : { partialPath_, infoPathFor(partialPath_) }) {
        // isSymLink also catches a dangling link, which exists() reports as absent. One foreign
        // file among the two removes both, so a description never outlives its partial file.
        if (QFileInfo(file).exists() || QFileInfo(file).isSymLink()) {
            if (!platform::ownedByThisAccount(toPath(file))) {
                QFile::remove(partialPath_);
                QFile::remove(infoPathFor(partialPath_));
                break;
            }
        }
    }
    // A description is read only when there are bytes, so an empty partial file counts as total -1
    // with no validators.
    present_ = QFileInfo::exists(partialPath_) ? QFileInfo(partialPath_).size() : 0;
    description_ = present_ > 0 ? readDescription(partialPath_) : PartialDescription {};
}

bool PackageFile::begin(bool resume, const PartialDescription& description)
{
    // A second begin() on the same object closes the file of the first before deciding anew.
    if (file_)
        file_->close();
    file_.reset();
    if (shared_) {
        file_ = std::make_unique<QFile>(partialPath_);
        // Continuing needs both the caller's resume and bytes present. Otherwise the old partial
        // file is deleted and counting starts from zero, which fitsOnDisk() then relies on.
        const bool continuing = resume && present_ > 0;
        if (!continuing) {
            present_ = 0;
            QFile::remove(partialPath_);
        }
        size_ = present_;
        if (!fitsOnDisk(description.total)) {
            file_.reset();
            return false;
        }
        // Unbuffered: each block the network hands over goes straight to the disk, so what
        // lies in the file is what a later attempt may continue. A new file is created here,
        // for this account alone: never one that someone placed at its name.
        const QIODevice::OpenMode mode = QIODevice::Unbuffered
            | (continuing ? QIODevice::WriteOnly | QIODevice::Append
                          : QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!file_->open(mode, QFile::ReadOwner | QFile::WriteOwner)) {
            errorText_ = u"Impossible de créer le fichier %1 : %2"_s.arg(
                QDir::toNativeSeparators(packagePath_), file_->errorString());
            file_.reset();
            return false;
        }
        // Each begin() gets a fresh hasher. When continuing, the bytes already present are hashed
        // first, so that the streamed digest covers the whole file; a failed read of them refuses
        // the resume.
        hasher_ = std::make_unique<BackgroundHasher>();
        if (continuing && !hashPresent()) {
            errorText_ = u"Impossible de lire le fichier %1."_s.arg(
                QDir::toNativeSeparators(partialPath_));
            file_.reset();
            return false;
        }
        // Applied again because open() sets these permissions only on a file it creates, not on a
        // partial file it appends to.
        file_->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        description_ = description;
        // The description is stored at once, so that an attempt cut short later still knows what
        // its bytes belong to.
        writeDescription(partialPath_, description_);
        return true;
    }
    // A private file has nothing to continue: the counts restart at zero, and no description is
    // stored beside it.
    present_ = 0;
    size_ = 0;
    if (!fitsOnDisk(description.total))
        return false;
    QFileInfo target(packagePath_);
    // QTemporaryFile replaces the X's with a unique string and creates the file beside the
    // package, so the final rename stays in one folder.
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

// Reads back exactly present_ bytes in 256 KiB blocks into the new hasher. A short or failed read,
// for instance from a file that shrank since prepare(), returns false.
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
    // A write() before any begin() starts a new file with no size announced.
    if (!file_ && !begin(false, {}))
        return false;
    // A server that announced no size, or a smaller one, is held to the limit all the same.
    if (size_ + bytes > maxBytes_
        || (description_.total >= 0 && size_ + bytes > description_.total))
        return refuse(u"Le serveur envoie plus que la taille annoncée ou autorisée (%1) : le "
                      "téléchargement est refusé."_s.arg(
                          megaOctets(description_.total >= 0 ? description_.total : maxBytes_)));
    size_ += bytes;
    // Only a complete write feeds the hasher, which keeps the streamed digest equal to the bytes
    // actually in the file.
    if (file_->write(data, bytes) == bytes) {
        hasher_->update(data, static_cast<std::size_t>(bytes));
        return true;
    }
    errorText_ = u"Impossible d'écrire le fichier %1 : %2"_s.arg(
        QDir::toNativeSeparators(packagePath_), file_->errorString());
    return false;
}

std::optional<RefusPaquet> PackageFile::complete(
    const QByteArray& signature, const QString& publicKeyPem)
{
    // Two kinds of outcome: disque() reports errorText_ as a fault of the disk, while refuse()
    // reports a refusal of the package itself.
    const auto disque = [this] { return RefusPaquet { EchecTransfert::Ecriture, errorText_ }; };
    const auto refuse = [](QString texte) {
        return RefusPaquet { EchecTransfert::Signature, std::move(texte) };
    };
    if (!file_ && !begin(false, {}))
        return disque(); // an empty package still becomes a file
    if (!file_->flush()) {
        errorText_ = u"Impossible d'écrire le fichier %1 : %2"_s.arg(
            QDir::toNativeSeparators(packagePath_), file_->errorString());
        discard();
        return disque();
    }
    // The name is taken before reset: it is either the shared partial path or the private file's
    // generated name.
    const QString written = file_->fileName();
    file_->close();
    // Nothing of ours may keep the file open for writing: the hold would be refused.
    file_.reset();
    // Deletes what was written and, for a shared partial, its description as well, so that no
    // later attempt continues a refused file.
    const auto discardWritten = [this, &written] {
        QFile::remove(written);
        if (shared_ && lock_)
            QFile::remove(infoPathFor(partialPath_));
        present_ = 0;
    };
    // Without a key nothing can be checked, so the file is deleted before any hold or digest.
    if (publicKeyPem.isEmpty()) {
        discardWritten();
        return refuse(QString::fromUtf16(kCleSignatureAbsente));
    }
    // finish() yields nothing when the digest could not be computed; that case is refused further
    // on, after the hold.
    const std::optional<PackageDigest> streamed = hasher_->finish();
    const QString shown = u"« "_s + QDir::toNativeSeparators(written) + u" »"_s;
    // The package runs on its own: as on Windows, any user may start it.
    QFile::setPermissions(written,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
    std::error_code error;
    std::unique_ptr<platform::HeldFile> held
        = platform::HeldFile::hold(toPath(written), true, error);
    if (!held) {
        // Another writer, or a file that other accounts may change, counts as a refusal of the
        // package. Any other error counts as a disk fault and sets no refusal flag.
        const bool refused
            = error == std::errc::text_file_busy || error == std::errc::permission_denied;
        const QString text = nonRetenu(shown, error);
        discardWritten();
        if (!refused) {
            errorText_ = text;
            return disque();
        }
        if (checks_.refused)
            *checks_.refused = true;
        return refuse(text + supprime());
    }
    VerifiedPackage verified;
    QString why;
    if (!streamed
        || !checkHeld(*held, signature, publicKeyPem, checks_.expected, streamed, shown,
            verified.version, why)) {
        held.reset(); // Windows deletes no file that is held
        discardWritten();
        if (checks_.refused)
            *checks_.refused = true;
        return refuse((streamed ? why : u"Empreinte SHA-256 indisponible."_s) + supprime());
    }
    // The held handle performs the rename, so the file that takes the package's name is the one
    // that was checked. On failure, anything at the package's name is removed as well.
    error = held->rename(toPath(packagePath_));
    if (error) {
        errorText_ = u"Impossible d'écrire le fichier %1 : %2"_s.arg(
            QDir::toNativeSeparators(packagePath_), QString::fromLocal8Bit(error.message()));
        held.reset();
        discardWritten();
        QFile::remove(packagePath_);
        return disque();
    }
    // Only the description remains to delete, since the partial file itself has become the
    // package.
    QFile::remove(infoPathFor(partialPath_));
    verified.file = std::move(held);
    // Without checks_.verified, `verified` is destroyed on return, and the hold ends with it.
    if (checks_.verified)
        *checks_.verified = std::move(verified);
    return std::nullopt;
}

// With no open file, a shared partial left by an earlier attempt is still deleted. A private file
// is deleted only while it is open, since its generated name is known only through file_.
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
        // `keep` is a package file name, so its own partial file is `keep` followed by ".part".
        if (name == keep + u".part"_s)
            continue;
        const QString partial = dir.filePath(name);
        QLockFile lock(lockPathFor(partial));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue; // another download centre is writing it
        // The lock is held while deleting, and it is released, along with its lock file, when
        // `lock` leaves scope.
        QFile::remove(partial);
        QFile::remove(infoPathFor(partial));
    }
}

} // namespace vex::vexinstall
