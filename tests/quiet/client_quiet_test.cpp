// `client /quiet` on a workstation (a relocated root), from a shared folder holding the client
// program, the descriptor and the libraries.
#include "platform/platform.h"
#include "quiet_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

// The installation folder on the server, as a workstation sees it.
struct Share {
    fs::path folder;
    fs::path client;
};

Share makeShare(const fs::path& under, const std::string& descriptor, std::uintmax_t dllSize = 0)
{
    Share share { under, under / "client" };
    fs::create_directories(under / "dll");
    fs::copy_file(
        program("client").toStdString(), share.client, fs::copy_options::overwrite_existing);
    if (!descriptor.empty())
        writeText(under / "_logver.lic", descriptor);
    writeText(under / "dll" / "vexcore.dll", "bibliothèque\n");
    writeText(under / "dll" / "chrdx.dll",
        dllSize ? VendorServer::contentOfSize(dllSize) : std::string("bibliothèque dx\n"));
    return share;
}

const std::string kChronalis = "01;8;14.0;CHR;Chronalis;\r\n";
const std::string kSansClient = "22;1;3.0;SNT;Sans client;\r\n";

class ClientQuiet : public QuietTest {
protected:
    fs::path station() { return root(); }
    fs::path log() { return root() / "journal" / "client.log"; }
    Outcome run(const Share& share, QStringList arguments = { u"/quiet"_s })
    {
        arguments.append(u"/log="_s + q(log()));
        return runProgram(QStringList { q(share.client) } + arguments, station(), log());
    }
    // An unattended run is started as the computer account: its shortcut goes where every
    // user sees it.
    fs::path commonDesktop() { return station() / "Public/Desktop"; }
    fs::path shortcut() { return commonDesktop() / "Chronalis 14.0.LNK"; }
    fs::path library(const char* name) { return station() / "usr/local/lib" / name; }
    // What the registry store holds: the shared libraries' counts are read from it.
    std::string store()
    {
        const fs::path file = station() / "var/lib/vexcd/HKLM.reg";
        return fs::exists(file) ? readText(file) : std::string();
    }
    // The count line of `name` in the store, as a ".reg" export writes it.
    std::string count(const char* name, int users)
    {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", users);
        return '"' + library(name).string() + "\"=dword:" + hex;
    }
};

struct ClientCase {
    const char* name;
    QStringList arguments;
    std::string descriptor; // empty: none
    int status;
    bool libraries; // copied to the system folder
    bool shortcut;
    const char* logLine;
};

class ClientCases : public ClientQuiet, public ::testing::WithParamInterface<ClientCase> { };

TEST_P(ClientCases, ExitStatusDiskAndLog)
{
    const ClientCase& c = GetParam();
    const Share share = makeShare(makeFolder("serveur"), c.descriptor);
    const Outcome result = run(share, c.arguments);
    EXPECT_EQ(result.code, processStatus(c.status)) << result.output << result.log;
    EXPECT_EQ(fs::exists(library("vexcore.dll")), c.libraries);
    EXPECT_EQ(fs::exists(library("chrdx.dll")), c.libraries);
    EXPECT_EQ(fs::exists(shortcut()), c.shortcut);
    EXPECT_TRUE(fs::is_empty(station() / "Desktop"));
    EXPECT_NE(result.log.find(c.logLine), std::string::npos) << result.log;
    if (c.status != status::BadCommandLine) {
        EXPECT_NE(result.log.find("[client] Fin, code de sortie " + std::to_string(c.status)),
            std::string::npos)
            << result.log;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ClientCases,
    ::testing::Values(ClientCase { "Installed", { u"/quiet"_s }, kChronalis, status::Success, true,
                          true, "L'installation de Chronalis est terminée." },
        ClientCase { "OptionsInAnyCase", { u"-QUIET"_s }, kChronalis, status::Success, true, true,
            "Installation de Chronalis." },
        ClientCase { "NoDescriptor", { u"/quiet"_s }, "", status::SourceAbsent, false, false,
            "Fichier de configuration réseau non trouvé. Impossible de poursuivre..." },
        ClientCase { "NoProgramForWorkstations", { u"/Quiet"_s }, kSansClient,
            status::NothingToDeploy, true, false, "aucun programme pour les postes clients" },
        ClientCase { "UnknownOption", { u"/quiet"_s, u"/silencieux"_s }, kChronalis,
            status::BadCommandLine, false, false, "Option inconnue : « /silencieux »" }),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ClientQuiet, SecondRunBringsTheSharesNewLibraryAndCountsItsUsersOnce)
{
    const Share share = makeShare(makeFolder("serveur"), kChronalis);
    ASSERT_EQ(run(share).code, 0);
    // The server's installation was updated meanwhile.
    writeText(share.folder / "dll" / "chrdx.dll", "bibliothèque dx, nouvelle version\n");
    const Outcome again = run(share);
    EXPECT_EQ(again.code, 0) << again.log;
    EXPECT_EQ(readText(library("chrdx.dll")), "bibliothèque dx, nouvelle version\n");
    // A run at every start-up is one user of each library, not one per start.
    const std::string counts = store();
    EXPECT_NE(counts.find(count("chrdx.dll", 1)), std::string::npos) << counts;
    EXPECT_NE(counts.find(count("vexcore.dll", 1)), std::string::npos) << counts;
    std::vector<fs::path> desktop(fs::directory_iterator(commonDesktop()), {});
    EXPECT_EQ(desktop, std::vector<fs::path> { shortcut() });
}

// What a file's identity and last change are: a file rewritten, even with the same bytes
// and times, changes them.
std::pair<ino_t, std::int64_t> identity(const fs::path& file)
{
    struct stat info { };
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return { info.st_ino, info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec };
}

// One workstation's life, step by step: each run's status, and what it leaves.
struct Step {
    const char* what;
    QStringList arguments;
    int status;
    bool vexcore; // the library only this product brought
    bool shortcut;
    const char* logLine;
};

TEST_F(ClientQuiet, UninstallGivesBackWhatNoOtherProgramUses)
{
    const Share share = makeShare(makeFolder("serveur"), kChronalis);
    // Another program brought this library before the product.
    writeText(library("chrdx.dll"), "une version d'un autre programme\n");
    const Step steps[] = {
        { "install", { u"/quiet"_s }, status::Success, true, true,
            "L'installation de Chronalis est terminée." },
        { "run again", { u"/quiet"_s }, status::Success, true, true,
            "L'installation de Chronalis est terminée." },
        { "uninstall", { u"/quiet"_s, u"/uninstall"_s }, status::Success, false, false,
            "La désinstallation de Chronalis est terminée." },
        { "uninstall again", { u"-QUIET"_s, u"/Uninstall"_s }, status::Success, false, false,
            "La désinstallation de Chronalis est terminée." },
        { "uninstall without /quiet", { u"/uninstall"_s }, status::BadCommandLine, false, false,
            "L'option /quiet manque." },
    };
    std::string storeBefore;
    std::pair<ino_t, std::int64_t> kept {};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const Outcome result = run(share, step.arguments);
        EXPECT_EQ(result.code, processStatus(step.status)) << result.output << result.log;
        EXPECT_EQ(fs::exists(library("vexcore.dll")), step.vexcore);
        EXPECT_TRUE(fs::exists(library("chrdx.dll")));
        EXPECT_EQ(fs::exists(shortcut()), step.shortcut);
        EXPECT_TRUE(fs::is_empty(station() / "Desktop"));
        const std::string text = result.log + result.output;
        EXPECT_NE(text.find(step.logLine), std::string::npos) << text;
        const std::string counts = store();
        if (std::string_view(step.what) == "run again") {
            // Found before the first copy without a count: one user more than the product.
            EXPECT_NE(counts.find(count("chrdx.dll", 2)), std::string::npos) << counts;
            EXPECT_NE(counts.find(count("vexcore.dll", 1)), std::string::npos) << counts;
        } else if (std::string_view(step.what) == "uninstall") {
            EXPECT_NE(counts.find(count("chrdx.dll", 1)), std::string::npos) << counts;
            EXPECT_EQ(counts.find("vexcore.dll"), std::string::npos) << counts;
            EXPECT_NE(
                result.log.find("Bibliothèque supprimée : " + library("vexcore.dll").string()),
                std::string::npos)
                << result.log;
            storeBefore = counts;
            kept = identity(library("chrdx.dll"));
        } else if (!storeBefore.empty()) {
            EXPECT_EQ(counts, storeBefore) << "a later run changed the registry";
            EXPECT_EQ(identity(library("chrdx.dll")), kept) << "a later run wrote the library";
        }
    }
    EXPECT_EQ(readText(library("chrdx.dll")), "bibliothèque dx\n");
}

TEST_F(ClientQuiet, UninstallRemovesTheShortcutFromBothDesktops)
{
    const Share share = makeShare(makeFolder("serveur"), kChronalis);
    ASSERT_EQ(run(share).code, 0);
    // The window's shortcut, and one an earlier unattended run left on its own desktop.
    fs::copy_file(shortcut(), station() / "Desktop" / "Chronalis 14.0.lnk");
    const Outcome result = run(share, { u"/quiet"_s, u"/uninstall"_s });
    EXPECT_EQ(result.code, 0) << result.log;
    EXPECT_TRUE(fs::is_empty(commonDesktop()));
    EXPECT_TRUE(fs::is_empty(station() / "Desktop"));
}

TEST_F(ClientQuiet, TwoRunsAtOnceLeaveOneShortcutAndWholeLibraries)
{
    const std::uintmax_t size = 24u << 20;
    const Share share = makeShare(makeFolder("serveur"), kChronalis, size);
    QProcess first;
    QProcess second;
    const QStringList argv { q(share.client), u"/quiet"_s, u"/log="_s + q(log()) };
    startProgram(first, argv, station());
    startProgram(second, argv, station());
    EXPECT_EQ(finish(first, log()).code, 0);
    const Outcome last = finish(second, log());
    EXPECT_EQ(last.code, 0) << last.log;
    EXPECT_TRUE(
        VendorServer::sameContent(share.folder / "dll" / "chrdx.dll", library("chrdx.dll")));
    EXPECT_TRUE(
        VendorServer::sameContent(share.folder / "dll" / "vexcore.dll", library("vexcore.dll")));
    std::vector<fs::path> desktop(fs::directory_iterator(commonDesktop()), {});
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(desktop.front(), shortcut());
    // Both runs wrote their lines whole into the one log.
    std::size_t ends = 0;
    for (std::size_t at = last.log.find("Fin, code de sortie 0"); at != std::string::npos;
         at = last.log.find("Fin, code de sortie 0", at + 1))
        ++ends;
    EXPECT_EQ(ends, 2u) << last.log;
}

TEST_F(ClientQuiet, RunsTakeTurnsAcrossProcessesAndAccounts)
{
    const Share share = makeShare(makeFolder("serveur"), kChronalis);
    fs::create_directories(log().parent_path());
    handOver(log().parent_path());
    // Another run of the workstation: this test's process holds the runs' lock.
    std::unique_ptr<platform::MachineLock> held
        = platform::current().lockMachineWide("client-poste", std::chrono::seconds(0));
    ASSERT_NE(held, nullptr);
    const QStringList argv { q(share.client), u"/quiet"_s, u"/log="_s + q(log()) };
    const QStringList shortWait { u"VEXCD_ATTENTE_POSTE=1"_s };

    const Outcome refused = runProgram(argv, station(), log(), shortWait);
    EXPECT_EQ(refused.code, processStatus(status::AnotherRunInProgress)) << refused.log;
    EXPECT_NE(
        refused.log.find("Une autre installation de ce poste est en cours"), std::string::npos)
        << refused.log;
    if (std::optional<QStringList> asNobody = nobody(argv)) {
        const Outcome other = runProgram(*asNobody, station(), log(), shortWait);
        EXPECT_EQ(other.code, processStatus(status::AnotherRunInProgress)) << other.log;
    }
    EXPECT_FALSE(fs::exists(library("vexcore.dll")));
    EXPECT_FALSE(fs::exists(shortcut()));

    // A run that waits long enough goes on once the other one is over.
    const fs::path waitingLog = station() / "journal" / "attente.log";
    QProcess waiting;
    startProgram(waiting, { q(share.client), u"/quiet"_s, u"/log="_s + q(waitingLog) }, station(),
        { u"VEXCD_ATTENTE_POSTE=120"_s });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readText(waitingLog).find("Installation de Chronalis.") == std::string::npos
        && std::chrono::steady_clock::now() < deadline)
        waiting.waitForFinished(50);
    ASSERT_NE(readText(waitingLog).find("Installation de Chronalis."), std::string::npos)
        << "the waiting run never reached the lock";
    EXPECT_EQ(waiting.state(), QProcess::Running);
    EXPECT_FALSE(fs::exists(library("vexcore.dll"))) << "copied while another run held the lock";
    held.reset();
    const Outcome after = finish(waiting, waitingLog);
    EXPECT_EQ(after.code, 0) << after.log;
    EXPECT_TRUE(fs::exists(library("vexcore.dll")));
    EXPECT_TRUE(fs::exists(shortcut()));
}

TEST_F(ClientQuiet, SystemFolderWithoutRightsIsNotAllowed)
{
    const Share share = makeShare(makeFolder("serveur"), kChronalis);
    handOver(commonDesktop());
    fs::create_directories(log().parent_path());
    handOver(log().parent_path());
    std::optional<QStringList> argv
        = nobody({ q(share.client), u"/quiet"_s, u"/log="_s + q(log()) });
    if (!argv)
        GTEST_SKIP() << "needs root to run the client as nobody";
    const Outcome result = runProgram(*argv, station(), log());
    EXPECT_EQ(result.code, processStatus(status::AccessDenied)) << result.output << result.log;
    EXPECT_FALSE(fs::exists(library("chrdx.dll")));
    EXPECT_NE(result.log.find("Une erreur est survenue pendant la copie des fichiers dll"),
        std::string::npos)
        << result.log;
}

TEST_F(ClientQuiet, FullDiskIsACopyFailure)
{
    const Share share = makeShare(makeFolder("serveur"), kChronalis, 4u << 20);
    // A file-size limit stands for the full disk; the signal it raises is ignored, so that
    // the write fails instead of killing the program.
    const Outcome result = runProgram(
        { u"/bin/sh"_s, u"-c"_s, u"trap '' XFSZ; ulimit -f 1024; exec \"$0\" /quiet \"$1\""_s,
            q(share.client), u"/log="_s + q(log()) },
        station(), log());
    EXPECT_EQ(result.code, processStatus(status::Failed)) << result.output << result.log;
    EXPECT_NE(result.log.find("fichiers non copiés : chrdx.dll"), std::string::npos) << result.log;
}

TEST_F(ClientQuiet, UsageOnStandardOutputWithoutABox)
{
    const Share share = makeShare(makeFolder("serveur"), kChronalis);
    for (const QString& argument : { u"/?"_s, u"-x"_s }) {
        const Outcome result = runProgram({ q(share.client), argument }, station(), log());
        EXPECT_EQ(result.code, processStatus(status::BadCommandLine)) << argument.toStdString();
        EXPECT_NE(result.output.find("Utilisation : client [/quiet [/uninstall]] [/log=FICHIER]"),
            std::string::npos)
            << result.output;
    }
    EXPECT_FALSE(fs::exists(library("chrdx.dll")));
}

} // namespace
} // namespace vex::test
