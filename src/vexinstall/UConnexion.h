// The HTTP download of one package from the vendor web server's package folder.
#pragma once

#include "vexinstall/request_proxy.h"
#include "vexinstall/settings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vex::vexinstall {

class CurlTransfer;

// The bar position for `count` bytes of `length`; nullopt when no progress can be told (no
// length announced, or a chunked answer).
std::optional<int> pourcentageProgression(std::int64_t count, std::int64_t length, bool chunked);

class TTelechargementHttp {
public:
    // Moves the page's progress bar (0 to 100); may be empty.
    using ProgressBar = std::function<void(int position)>;
    // Checks the complete download (its temporary file) before it takes the package's name;
    // returns the failure text, nullopt when the file is accepted.
    using Verification = std::function<std::optional<QString>(const QString& temporaryFile)>;

    TTelechargementHttp(Settings settings, RequestProxy proxy, ProgressBar AProgressBar = {});
    ~TTelechargementHttp();
    TTelechargementHttp(const TTelechargementHttp&) = delete;
    TTelechargementHttp& operator=(const TTelechargementHttp&) = delete;

    // Fetches the package base address + ATargetFile into ALocalFile (removed first). True when
    // the answer was 200 and the file is complete under its name. The body goes to a temporary
    // file beside it, renamed only once complete (and accepted by `verification`).
    bool Telechargement(const QString& ATargetFile, const QString& ALocalFile);

    // Progress of the running answer: `AWorkCount` bytes of its body received.
    void HttpWork(std::int64_t AWorkCount);

    // Text of the last failure, empty when none.
    QString FError;

    // Called between network events (the window pumps its events there).
    std::function<void()> tick;
    // Asked between network events; true abandons the transfer.
    std::function<bool()> annulation;
    Verification verification;

private:
    struct Answer;
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    size_t writeBody(const char* data, size_t bytes);
    bool openFile();
    void fail(long status, const QString& errorText, const QString& statusText);

    Settings settings_;
    RequestProxy proxy_;
    ProgressBar FProgressBar;
    CurlTransfer* FHttp = nullptr; // the running transfer, for HttpWork
    Answer* answer_ = nullptr;
};

} // namespace vex::vexinstall
