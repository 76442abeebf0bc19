// The shipped programs run unattended, as a deployment tool runs them: a process with a
// command line and VEXCD_RACINE, its exit status, its standard output and its log.
#pragma once

#include "fixture_paths.h"
#include "test_environment.h"
#include "vendor_server.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vex::test {

namespace fs = std::filesystem;

inline QString q(const fs::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

// The documented exit statuses, written down here so that a changed value is caught.
namespace status {
constexpr int Success = 0;
constexpr int AccessDenied = 5;
constexpr int Cancelled = 1602;
constexpr int Failed = 1603;
constexpr int SourceAbsent = 1612;
constexpr int AnotherRunInProgress = 1618;
constexpr int BadCommandLine = 1639;
constexpr int RestartStarted = 1641;
constexpr int RestartNeeded = 3010;
constexpr int InputRefused = 0x20000011;
constexpr int RetryLater = 0x20000012;
constexpr int SignatureRefused = 0x20000013;
constexpr int ManualProcedureNeeded = 0x20000014;
constexpr int NothingToDeploy = 0x20000015;
} // namespace status

// What a Linux parent reads of a status: its low 8 bits.
constexpr int processStatus(int status)
{
    return status & 0xff;
}

struct Outcome {
    int code = -1; // -1: killed or crashed
    std::string output; // standard output and error
    std::string log; // the log file after the run
};

// The path of a program of this build.
inline QString program(const char* name)
{
    return QString::fromUtf8(kProgramsDir) + u'/' + QString::fromUtf8(name);
}

std::string readText(const fs::path& file);
void writeText(const fs::path& file, const std::string& text);

// Starts `argv` (a program and its arguments) with VEXCD_RACINE = `root`, without a display
// (no message box could be answered), and waits for its end.
QProcess* startProgram(QProcess& process, const QStringList& argv, const fs::path& root,
    const QStringList& extraEnvironment = {});
Outcome finish(QProcess& process, const fs::path& log);
Outcome runProgram(const QStringList& argv, const fs::path& root, const fs::path& log,
    const QStringList& extraEnvironment = {});

// The argv that runs `argv` as nobody; nullopt when this test cannot switch users.
std::optional<QStringList> nobody(const QStringList& argv);

// Hands a file, or a folder and its files, over to nobody.
void handOver(const fs::path& folder);

// The media and the vendor's servers, made once for the suite: building the media copies
// the programs.
class QuietTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static VendorServer& server() { return *server_; }
    static const fs::path& media() { return media_; }
    // An installation folder as `install` leaves it for the download centre: the program,
    // the descriptor and the settings from the media.
    fs::path downloadCentreFolder(const std::string& name = "srv/Chronalis");

    static inline VendorServer* server_ = nullptr;
    static inline fs::path suiteDir_;
    static inline fs::path media_;
};

} // namespace vex::test
