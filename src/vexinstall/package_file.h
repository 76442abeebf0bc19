// The local side of one package transfer, the same for HTTP and FTP: the bytes go to a partial
// file beside the package ("<package>.part", never runnable, never at the package's name), which
// a later attempt may continue; only a complete file whose signature holds takes the package's
// name. A partial file belongs to one download centre at a time (a lock file beside it).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QFile;
class QLockFile;

namespace vex::vexinstall {

class BackgroundHasher;

// What the source said of the content a partial file holds the beginning of.
struct PartialDescription {
    std::int64_t total = -1; // the content's size, -1 when unknown
    QString httpValidator; // strong ETag or Last-Modified of the HTTP answer
    // The content's modification time (seconds since 1970) as the FTP server's MDTM gives it,
    // or the HTTP Last-Modified of a transfer begun over HTTP; empty when none. The FTP attempt
    // continues a partial file only when it matches.
    QString ftpTime;
};

class PackageFile {
public:
    explicit PackageFile(QString packagePath);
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
    // from an empty file. `description` is stored with the partial file at once.
    bool begin(bool resume, const PartialDescription& description);
    bool write(const char* data, std::int64_t bytes);
    // Why begin() or write() failed.
    const QString& errorText() const { return errorText_; }

    // The content is complete: checks `signature` with `publicKeyPem` (over the digest taken
    // while the bytes were written, the continued ones read once at begin()) and gives the file the
    // package's name, executable. nullopt on success; else the reason, and the file is deleted.
    std::optional<QString> complete(const QByteArray& signature, const QString& publicKeyPem);
    // Deletes the partial file and its description.
    void discard();

    // Deletes the partial files in `folder` that belong to another package than `keep` and that
    // no download centre holds.
    static void removeStalePartials(const QString& folder, const QString& keep);

private:
    void release();
    bool hashPresent();

    QString packagePath_;
    QString partialPath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QFile> file_;
    // The digest follows the bytes as they are written: the check at the end reads nothing.
    std::unique_ptr<BackgroundHasher> hasher_;
    bool shared_ = true; // false: a private file, nothing to continue
    std::int64_t present_ = 0;
    PartialDescription description_;
    QString errorText_;
};

// The reason shown when a package arrived without its signature.
QString signatureAbsente();

} // namespace vex::vexinstall
