// The local side of one package transfer, the same for HTTP and FTP: the bytes go to a partial
// file beside the package ("<package>.part", never runnable, never at the package's name), which
// a later attempt may continue; only a complete file whose signature holds takes the package's
// name. A partial file belongs to one download centre at a time (a lock file beside it), and is
// continued only when this account owns it: one that another account left is deleted, never
// continued. The complete file is checked through a handle that holds it (see
// platform/held_file.h) and stays held for the package's run.
#pragma once

#include "vexinstall/package_signature.h"
#include "vexinstall/transfer_failure.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QFile;
class QLockFile;

namespace vex::platform {
class HeldFile;
}

namespace vex::vexinstall {

class BackgroundHasher;
struct Settings;

// A package whose signature held, held open until its run is over.
struct VerifiedPackage {
    std::unique_ptr<platform::HeldFile> file;
    std::string version; // the version its signature names; empty when it had none
    VerifiedPackage();
    ~VerifiedPackage();
    VerifiedPackage(VerifiedPackage&&) noexcept;
    VerifiedPackage& operator=(VerifiedPackage&&) noexcept;
};

// What the download centre asks of a package before it keeps it, and where it hears the outcome.
struct PackageChecks {
    // The name asked for (empty: the package file's own), the announced version, the floor.
    PackageExpectation expected;
    // Receives the package, held, once it is accepted.
    VerifiedPackage* verified = nullptr;
    // Set when the package itself was refused (its signature, name, version or size), as
    // opposed to a fault of the disk or the network.
    bool* refused = nullptr;
};

// What the source said of the content a partial file holds the beginning of.
struct PartialDescription {
    std::int64_t total = -1; // the content's size, -1 when unknown
    QString httpValidator; // strong ETag or Last-Modified of the HTTP answer
    // The content's modification time (seconds since 1970) as the FTP server's MDTM gives it,
    // or the HTTP Last-Modified of a transfer begun over HTTP; empty when none. The FTP attempt
    // continues a partial file only when it matches.
    QString ftpTime;
};

// Why a complete package was refused: the kind decides what follows, the text tells it.
struct RefusPaquet {
    EchecTransfert genre; // Ecriture: a fault of the disk; Signature: the package itself
    QString texte; // in French
};

class PackageFile {
public:
    // The size limit and the free-space margin come from `settings`.
    PackageFile(QString packagePath, const Settings& settings, PackageChecks checks = {});
    ~PackageFile();
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    static QString partialPathFor(const QString& packagePath);

    // Takes the partial file of the package for this transfer and reads what it holds. When
    // another download centre holds it, this transfer writes a private file instead (nothing
    // to continue). Never fails: a file that cannot be written fails at the first write.
    void prepare();

    // Bytes already in the partial file and what they were described as.
    std::int64_t present() const { return present_; }
    const PartialDescription& description() const { return description_; }

    // Starts writing: after the bytes present when `resume` (the source continues them), else
    // into a new file that this run creates. `description` is stored with the partial file at
    // once. A content announced larger than the settings' limit, or than the disk's free space
    // less a margin, is refused.
    bool begin(bool resume, const PartialDescription& description);
    bool write(const char* data, std::int64_t bytes);
    // Why begin() or write() failed.
    const QString& errorText() const { return errorText_; }

    // The content is complete: holds the file, reads its digest through the held handle (it must
    // equal the one taken while the bytes were written), checks that `signature` is the
    // signature by `publicKeyPem` of a statement that fits the package and the checks, and
    // gives the file the package's name, executable, still held (handed to checks.verified).
    // nullopt on success; else why, and the file is deleted.
    std::optional<RefusPaquet> complete(const QByteArray& signature, const QString& publicKeyPem);
    // Deletes the partial file and its description.
    void discard();

    // Deletes the partial files in `folder` that belong to another package than `keep` and that
    // no download centre holds.
    static void removeStalePartials(const QString& folder, const QString& keep);

private:
    void release();
    bool hashPresent();
    bool refuse(QString text);
    bool fitsOnDisk(std::int64_t total);

    QString packagePath_;
    QString partialPath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QFile> file_;
    // The digest follows the bytes as they are written: the check at the end reads nothing.
    std::unique_ptr<BackgroundHasher> hasher_;
    bool shared_ = true; // false: a private file, nothing to continue
    std::int64_t present_ = 0;
    std::int64_t size_ = 0; // bytes in the file so far
    std::int64_t maxBytes_;
    std::int64_t diskMargin_;
    PackageChecks checks_;
    PartialDescription description_;
    QString errorText_;
};

// The reason shown when a package arrived without its signature.
QString signatureAbsente();

// Holds the file `package`, reads its digest through the held handle and checks that
// `signature` fits it and `expected` (its file name defaults to the package's own). The package,
// held, on success; else nothing, with the reason in French.
std::optional<VerifiedPackage> verifyHeldPackage(const QString& package,
    const QByteArray& signature, const QString& publicKeyPem, PackageExpectation expected,
    QString& why);

} // namespace vex::vexinstall
