// The HTTP download of one package from the vendor web server's package folder.
#pragma once

#include "vexinstall/package_file.h"
#include "vexinstall/request_proxy.h"
#include "vexinstall/settings.h"
#include "vexinstall/transfer_failure.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vex {
class WindowContract;
}

namespace vex::vexinstall {

class CurlTransfer;

// The bar position for `count` bytes of `length`; nullopt when no progress can be told (no
// length announced, or a chunked answer).
std::optional<int> pourcentageProgression(std::int64_t count, std::int64_t length, bool chunked);

class TTelechargementHttp {
public:
    // Moves the page's progress bar (0 to 100); may be empty.
    using ProgressBar = std::function<void(int position)>;

    // `window` (optional) is ticked between network events and asked whether to stop.
    TTelechargementHttp(Settings settings, RequestProxy proxy, ProgressBar AProgressBar = {},
        WindowContract* window = nullptr);
    ~TTelechargementHttp();
    TTelechargementHttp(const TTelechargementHttp&) = delete;
    TTelechargementHttp& operator=(const TTelechargementHttp&) = delete;

    // Fetches the package base address + ATargetFile into ALocalFile (removed first). True when
    // the answer was 200 and the file is complete under its name. The body goes to the
    // package's partial file (PackageFile): a partial file an earlier attempt left is continued
    // with a range request guarded by the validator the server gave then. The complete file
    // takes its name only once its signature (ATargetFile + ".sig", fetched from the same
    // folder) holds against the signing key of the settings; without a key nothing is fetched.
    bool Telechargement(const QString& ATargetFile, const QString& ALocalFile);

    // Progress of the running answer: `AWorkCount` bytes of its body received.
    void HttpWork(std::int64_t AWorkCount);

    // Text of the last failure, empty when none.
    QString FError;
    // The kind of the last failure, Aucun when none.
    EchecTransfert FEchec = EchecTransfert::Aucun;
    // What the package must be to be kept, and where it goes once accepted.
    PackageChecks FControles;

private:
    struct Answer;
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    size_t writeBody(const char* data, size_t bytes);
    bool beginBody();
    void fail(
        EchecTransfert kind, long status, const QString& errorText, const QString& statusText);
    std::optional<QByteArray> fetchSignature(const QString& ATargetFile);

    Settings settings_;
    RequestProxy proxy_;
    ProgressBar FProgressBar;
    std::function<void()> tick_;
    std::function<bool()> cancelled_;
    CurlTransfer* FHttp = nullptr; // the running transfer, for HttpWork
    Answer* answer_ = nullptr;
};

} // namespace vex::vexinstall
