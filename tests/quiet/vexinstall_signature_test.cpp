// `vexinstall /quiet` runs no package that its signature does not allow here: the vendor's
// signature of another file, of another version than announced, of an older version than the one
// installed, a changed statement, the former format, or a package larger than the settings allow.
#include "quiet_fixture.h"
#include "unfit_packages.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

// Each unfit package is put in place on the local vendor servers before `vexinstall /quiet` runs
// in a download-centre folder. The run must end with the signature-refused status and log the
// case's reason. It must run no full package beyond those accepted earlier in the test, and leave
// neither the package nor its `.part` file in the folder. Every table case runs twice: once with
// the web server first, and once with FTP only, where the web server answers 500 for `/sv/` paths.
// The Rollback case needs a first accepted run, so that a version counts as installed before the
// refused one.
const std::string kFull = "instchrr14.exe";

class QuietRefusal : public QuietTest, public ::testing::WithParamInterface<UnfitParam> {
protected:
    static fs::path served(const std::string& name) { return server().packageDir() / name; }
    // Replaces the version service's answer for every request ("*") with an XML reply naming
    // `version`, so the announced version can be made to match or contradict the signature.
    static void announce(const std::string& version)
    {
        server().setVersionAnswer("*",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><reponse><version>" + version
                + "</version><date>02/09/2024</date></reponse>");
    }
    // The published full package signed again for `version`.
    static void resign(const std::string& version)
    {
        // Reads back the package now served and publishes the same bytes again; only the version
        // the signature states changes.
        server().publish(kFull, readText(served(kFull)), VendorServer::Signing::Sign, version);
    }
    Outcome run(const fs::path& folder)
    {
        const fs::path log = root() / "journal.log";
        // Removing the previous log leaves result.log holding this run alone; Rollback runs twice
        // into the same file.
        fs::remove(log);
        return runProgram(
            { q(folder / "vexinstall.exe"), u"/quiet"_s, u"/log="_s + q(log) }, root(), log);
    }
};

TEST_P(QuietRefusal, NeverRunsNorTakesThePackagesName)
{
    const auto& [c, transport] = GetParam();
    const fs::path folder = downloadCentreFolder();
    int installed = 0; // runs of the full package before the refused one
    switch (c.way) {
    case UnfitWay::Replayed: server().publishCopyOf("silentchrr14sv.exe", kFull); break;
    case UnfitWay::SignedForAnotherName:
        server().publish(
            "instchrr13.exe", readText(served(kFull)), VendorServer::Signing::Sign, "14.0.3");
        server().publishCopyOf("instchrr13.exe", kFull);
        break;
    case UnfitWay::AnotherVersion: resign("14.0.4"); break;
    case UnfitWay::Rollback: {
        // 14.0.2 is installed, as a new user would: vexinstall /quiet in this folder.
        announce("14.0.2");
        resign("14.0.2");
        const Outcome first = run(folder);
        ASSERT_EQ(first.code, 0) << first.log;
        installed = 1;
        // The first run's package is removed so that what the folder holds at the end comes from
        // the refused run only.
        fs::remove(folder / kFull);
        announce("14.0.1");
        resign("14.0.1");
        break;
    }
    case UnfitWay::TamperedStatement:
        server().alterStatement(kFull, "version 14.0.3", "version 14.0.4");
        announce("14.0.4");
        break;
    case UnfitWay::FormerFormat: server().signInFormerFormat(kFull); break;
    // A 1 Mo cap appended to the settings, against a published package of 3 << 20 = 3,145,728
    // bytes.
    case UnfitWay::TooLarge: {
        std::ofstream(folder / "vexinstall.ini", std::ios::app)
            << "[network]\nmax_package_size = 1\n";
        server().publishOfSize(kFull, 3 << 20);
        break;
    }
    }
    // With the web server failing, the package must come by FTP, so each refusal is checked on
    // both transports.
    if (transport == Transport::FtpOnly)
        server().setHttpFault("500", "/sv/*");

    const Outcome result = run(folder);
    EXPECT_EQ(result.code, processStatus(status::SignatureRefused)) << result.output << result.log;
    EXPECT_NE(result.log.find(c.told), std::string::npos) << result.log;
    std::string marks = readText(folder / "paquet-installe.txt");
    // Each "complet" the full package wrote counts as one run: Rollback expects 1 (the accepted
    // 14.0.2), every other case 0.
    int runs = 0;
    for (std::size_t at = marks.find("complet"); at != std::string::npos;
         at = marks.find("complet", at + 1))
        ++runs;
    EXPECT_EQ(runs, installed) << marks;
    // The silent update must not run either; Replayed serves it under the full package's name.
    EXPECT_EQ(marks.find("mise-a-jour"), std::string::npos) << marks;
    EXPECT_FALSE(fs::exists(folder / kFull));
    EXPECT_FALSE(fs::exists(folder / (kFull + ".part")));
}

// Seven cases times two transports give fourteen instances, named by unfitCaseName.
INSTANTIATE_TEST_SUITE_P(Table, QuietRefusal,
    ::testing::Combine(
        ::testing::Values(
            UnfitCase { "Replayed", UnfitWay::Replayed,
                "La signature a été faite pour le fichier « silentchrr14sv.exe », et non pour "
                "« instchrr14.exe »." },
            UnfitCase { "SignedForAnotherName", UnfitWay::SignedForAnotherName,
                "pour le fichier « instchrr13.exe »" },
            UnfitCase { "AnotherVersionThanAnnounced", UnfitWay::AnotherVersion,
                "faite pour la version 14.0.4, alors que le service de version annonce la "
                "version 14.0.3" },
            UnfitCase { "Rollback", UnfitWay::Rollback,
                "Le paquet installe la version 14.0.1, plus ancienne que la version 14.0.2 déjà "
                "installée : le retour à une version antérieure est refusé." },
            UnfitCase { "TamperedStatement", UnfitWay::TamperedStatement,
                "La signature ne correspond pas" },
            UnfitCase {
                "FormerFormat", UnfitWay::FormerFormat, "La signature est de l'ancien format" },
            UnfitCase {
                "TooLarge", UnfitWay::TooLarge, "dépasse la taille maximale autorisée (1 Mo)" }),
        ::testing::Values(Transport::HttpThenFtp, Transport::FtpOnly)),
    unfitCaseName);

} // namespace
} // namespace vex::test
