// `client /quiet` on a workstation (a relocated root), from a shared folder holding the client
// program, the descriptor and the libraries.
#include "quiet_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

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
    fs::path shortcut() { return station() / "Desktop" / "Chronalis 14.0.LNK"; }
    fs::path library(const char* name) { return station() / "usr/local/lib" / name; }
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

TEST_F(ClientQuiet, SecondRunOnASetUpWorkstationChangesNothing)
{
    const Share share = makeShare(makeFolder("serveur"), kChronalis);
    ASSERT_EQ(run(share).code, 0);
    const auto before = fs::last_write_time(library("chrdx.dll"));
    const std::string link = readText(shortcut());
    const Outcome again = run(share);
    EXPECT_EQ(again.code, 0) << again.log;
    EXPECT_EQ(fs::last_write_time(library("chrdx.dll")), before);
    EXPECT_EQ(readText(shortcut()), link);
    std::vector<fs::path> desktop(fs::directory_iterator(station() / "Desktop"), {});
    EXPECT_EQ(desktop.size(), 1u);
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
    std::vector<fs::path> desktop(fs::directory_iterator(station() / "Desktop"), {});
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(desktop.front(), shortcut());
    // Both runs wrote their lines whole into the one log.
    std::size_t ends = 0;
    for (std::size_t at = last.log.find("Fin, code de sortie 0"); at != std::string::npos;
         at = last.log.find("Fin, code de sortie 0", at + 1))
        ++ends;
    EXPECT_EQ(ends, 2u) << last.log;
}

TEST_F(ClientQuiet, SystemFolderWithoutRightsIsNotAllowed)
{
    const Share share = makeShare(makeFolder("serveur"), kChronalis);
    handOver(station() / "Desktop");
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
        EXPECT_NE(
            result.output.find("Utilisation : client [/quiet] [/log=FICHIER]"), std::string::npos)
            << result.output;
    }
    EXPECT_FALSE(fs::exists(library("chrdx.dll")));
}

} // namespace
} // namespace vex::test
