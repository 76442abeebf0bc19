// `vexinstall /quiet [sv|cd]` in an installation folder, against the local vendor servers.
#include "common/exit_status.h"
#include "common/run_log.h"
#include "quiet_fixture.h"
#include "test_platform.h"
#include "vexinstall/quiet_download.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

const std::string kFull = "instchrr14.exe";
const std::string kSilentUpdate = "silentchrr14sv.exe";

// A package that installs nothing and ends with `status`.
std::string failingPackage(int status)
{
    std::string script = "#!/bin/sh\necho echec >> \"$(dirname \"$0\")/paquet-installe.txt\"\nexit "
        + std::to_string(status) + "\n";
    // Long enough not to pass for the vendor's placeholder.
    for (int line = 0; line < 80; ++line)
        script += "# contenu de démonstration ----------------------------------------\n";
    return script;
}

enum class Setup {
    None,
    BothTransportsDown, // HTTP answers 500, the FTP server refuses the log-in
    Unsigned, // the package is published without its signature
    Absent, // on neither server, though its announced release date has passed
    FtpCutOff, // the web server refuses the package, the FTP transfer breaks off half-way
    FtpActiveRefused, // the web server refuses the package, the FTP server refuses active mode
    Failing, // the package ends with status 3
    UnsignedOnDisk, // "cd": an unsigned package already in the folder
    SignedOnDisk, // "cd": the vendor's package and its signature, copied by hand
    NothingOnDisk, // "cd": the package was not copied
    NoDescriptor,
};

struct DownloadCase {
    const char* name;
    QStringList arguments;
    Setup setup;
    int status;
    const char* marker; // in "paquet-installe.txt"; empty: the file must not exist
    bool shortcut;
    const char* logLine;
    bool nothingFetched = false; // neither server was asked for the full package
};

class DownloadCases : public QuietTest, public ::testing::WithParamInterface<DownloadCase> { };

TEST_P(DownloadCases, ExitStatusDiskAndLog)
{
    const DownloadCase& c = GetParam();
    const fs::path folder = downloadCentreFolder();
    const fs::path log = root() / "journal.log";
    switch (c.setup) {
    case Setup::BothTransportsDown:
        server().setHttpFault("500", "/sv/*");
        server().setFtpFault("wrong-password");
        break;
    case Setup::Unsigned:
        server().publish(kFull, failingPackage(0), VendorServer::Signing::Unsigned);
        break;
    case Setup::Absent:
        server().setHttpFault("404", "/sv/*");
        server().unpublish(kFull);
        break;
    case Setup::FtpCutOff:
        server().publishOfSize(kFull, 3'000'000);
        server().setHttpFault("404", "/sv/*");
        server().setFtpFault("drop-retr");
        break;
    case Setup::FtpActiveRefused:
        server().setHttpFault("500", "/sv/*");
        server().setFtpFault("no-active");
        break;
    case Setup::Failing:
        server().publish(kFull, failingPackage(3), VendorServer::Signing::Sign, "14.0.3");
        break;
    case Setup::UnsignedOnDisk:
        writeText(folder / kFull, failingPackage(0));
        fs::permissions(folder / kFull, fs::perms::owner_all, fs::perm_options::add);
        break;
    case Setup::SignedOnDisk:
        for (const std::string& name : { kFull, kFull + ".sig" })
            fs::copy_file(server().packageDir() / name, folder / name);
        server().setHttpFault("500");
        break;
    case Setup::NoDescriptor: fs::remove(folder / "_logver.lic"); break;
    case Setup::NothingOnDisk:
    case Setup::None: break;
    }
    const Outcome result = runProgram(QStringList { q(folder / "vexinstall.exe") } + c.arguments
            + QStringList { u"/log="_s + q(log) },
        root(), log, { u"LANG=fr_FR.UTF-8"_s }); // a French workstation: its short dates
    EXPECT_EQ(result.code, processStatus(c.status)) << result.output << result.log;
    const std::string marks = readText(folder / "paquet-installe.txt");
    if (*c.marker) {
        EXPECT_NE(marks.find(c.marker), std::string::npos) << marks;
    } else {
        EXPECT_EQ(marks, "");
    }
    EXPECT_EQ(fs::exists(root() / "Public/Desktop" / "Chronalis 14.0.LNK"), c.shortcut);
    EXPECT_NE(result.log.find(c.logLine), std::string::npos) << result.log;
    EXPECT_EQ(result.log.find(server().ftpPassword()), std::string::npos) << result.log;
    EXPECT_NE(result.log.find("[vexinstall] Fin, code de sortie " + std::to_string(c.status)),
        std::string::npos)
        << result.log;
    if (c.setup == Setup::FtpActiveRefused) {
        EXPECT_EQ(server().counter("ftp RETR " + kFull), 1);
        EXPECT_EQ(server().counter("ftp EPRT") + server().counter("ftp PORT"), 0);
    }
    if (c.nothingFetched) {
        EXPECT_EQ(server().counter("http /sv/" + kFull), 0);
        EXPECT_EQ(server().counter("ftp logins"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadCases,
    // Unattended, the shortcut goes on the common desktop, and the log says so.
    ::testing::Values(
        DownloadCase { "FullPackage", { u"/quiet"_s }, Setup::None, 0, "complet", true,
            "Installation terminée. Un raccourci nommé \"Chronalis 14.0\" a été "
            "placé sur le Bureau de tous les utilisateurs." },
        DownloadCase { "SilentUpdate", { u"/QUIET"_s, u"sv"_s }, Setup::None, 0,
            "mise-a-jour-silencieuse", false,
            "L'installation de la mise à jour est à présent terminée." },
        DownloadCase { "BothTransportsDown", { u"/quiet"_s }, Setup::BothTransportsDown,
            status::RetryLater, "", false, "Le téléchargement sera à reprendre plus tard." },
        DownloadCase { "SignatureMissing", { u"/quiet"_s }, Setup::Unsigned,
            status::SignatureRefused, "", false,
            "La signature du paquet est absente sur le serveur" },
        DownloadCase { "PackageFails", { u"/quiet"_s }, Setup::Failing, status::Failed, "echec",
            false, "s'est terminé avec le code 3." },
        DownloadCase { "ManualProcedureNeeded", { u"/quiet"_s }, Setup::Absent,
            status::ManualProcedureNeeded, "", false,
            "Procédure manuelle nécessaire : téléchargez http://127.0.0.1:" },
        // A broken transfer is the network's fault: the log says which transport and why.
        DownloadCase { "FtpCutOff", { u"/quiet"_s }, Setup::FtpCutOff, status::RetryLater, "",
            false, "Erreur : Téléchargement FTP impossible : le transfert a été interrompu" },
        // Active mode refused by the vendor (or a firewall before it): passive mode fetches;
        // the log says why the web server was not used.
        DownloadCase { "FtpPassiveOnly", { u"/quiet"_s }, Setup::FtpActiveRefused, 0, "complet",
            true,
            "/sv/ : Erreur HTTP 500 : le serveur a refusé la demande | Internal Server Error. "
            "Nouvel essai par FTP." },
        DownloadCase { "UnsignedPackageOnDiskRefused", { u"-quiet"_s, u"CD"_s },
            Setup::UnsignedOnDisk, status::SignatureRefused, "", false, "Réponse automatique : Non",
            true },
        DownloadCase { "SignedPackageOnDisk", { u"/quiet"_s, u"cd"_s }, Setup::SignedOnDisk, 0,
            "complet", true, "est bien présent dans le répertoire. Installation en cours...",
            true },
        // "cd" installs what was copied, and fetches nothing in its place.
        DownloadCase { "NoPackageOnDisk", { u"/quiet"_s, u"cd"_s }, Setup::NothingOnDisk,
            status::SourceAbsent, "", false, "/srv/Chronalis/instchrr14.exe est absent.", true },
        // Qt's own options are left to Qt.
        DownloadCase { "QtOptionBeside", { u"-platform"_s, u"offscreen"_s, u"/quiet"_s },
            Setup::None, 0, "complet", true, "Installation terminée." },
        DownloadCase { "NoDescriptor", { u"/quiet"_s }, Setup::NoDescriptor, status::SourceAbsent,
            "", false, "Erreur : " }),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(QuietTest, OptionWithoutItsValueGivesTheUsage)
{
    const fs::path folder = downloadCentreFolder();
    const fs::path log = root() / "journal.log";
    const Outcome result
        = runProgram({ q(folder / "vexinstall.exe"), u"sv"_s, u"/log"_s }, root(), log);
    EXPECT_EQ(result.code, processStatus(status::BadCommandLine));
    EXPECT_NE(result.output.find("L'option « /log » attend une valeur"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Utilisation : vexinstall"), std::string::npos);
}

// Windows' "success, restart needed" cannot come from a Linux process: a platform that runs
// the package as Windows would report it.
class RestartingPlatform : public TestPlatform {
public:
    std::optional<int> runAndWait(const Path&, const std::vector<std::string>& = {},
        const Path& = {}, platform::Attendance = platform::Attendance::Attended) override
    {
        return 3010;
    }
    bool isSuccessExitCode(int code) override { return code == 0 || code == 3010 || code == 1641; }
};

TEST_F(QuietTest, PackageAskingForARestartGives3010)
{
    const fs::path folder = downloadCentreFolder();
    vexinstall::DemandeSilencieuse demande;
    demande.programFolder = q(folder) + u'/';
    demande.settings = vexinstall::loadSettings(demande.programFolder);
    RestartingPlatform platform;
    common::RunLog log(q(root() / "journal.log"), u"vexinstall"_s);
    EXPECT_EQ(vexinstall::telechargementSilencieux(demande, platform, log), status::RestartNeeded);
    EXPECT_TRUE(fs::exists(root() / "Public/Desktop" / "Chronalis 14.0.LNK"));
}

} // namespace
} // namespace vex::test
