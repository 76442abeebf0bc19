// A package runs only where and when its signature says: the vendor's signature of another
// file, of another version, of an older version than the one installed, in the former format,
// or of a package larger than the settings allow, is refused in the window whichever transport
// brings it.
#include "unfit_packages.h"
#include "vexinstall/installed_versions.h"
#include "vexinstall/package_signature.h"
#include "widgets.h"
#include "window_fixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::find;
using vex::test::Transport;
using vex::test::UnfitCase;
using vex::test::UnfitWay;
using vex::test::vendorServer;

namespace {

namespace fs = std::filesystem;

// One test per pair of UnfitCase and Transport. c.way picks how the server's offer is spoiled, and
// c.told is the text the error panel must show.
class UnfitPackage : public vex::test::WindowTest,
                     public ::testing::WithParamInterface<vex::test::UnfitParam> { };

TEST_P(UnfitPackage, NeverRunsNorTakesThePackagesName)
{
    const auto& [c, transport] = GetParam();
    const QString folder = productFolder();
    const QString local = folder + u"instchr14.exe"_s;
    // A copy, so the TooLarge case can lower the size limit for this window only.
    Settings settings = serverSettings();
    switch (c.way) {
    case UnfitWay::Replayed: // the bytes and signature of the vendor's update, under the full name
        vendorServer().publish("silentchr14sv.exe", script());
        // The window asks for instchr14.exe but receives bytes and a statement that name
        // silentchr14sv.exe.
        vendorServer().publishCopyOf("silentchr14sv.exe", "instchr14.exe");
        break;
    case UnfitWay::SignedForAnotherName:
        vendorServer().publish("instchr13.exe", script());
        vendorServer().publishCopyOf("instchr13.exe", "instchr14.exe");
        break;
    case UnfitWay::AnotherVersion:
        // Signed for 14.0.3, while the version service announces 14.0.2.
        vendorServer().publish("instchr14.exe", script(), {}, "14.0.3");
        break;
    case UnfitWay::Rollback:
        // 14.0.2 was installed here; the server now offers a package signed for 14.0.1.
        ASSERT_TRUE(noterVersionInstallee(vex::platform::current(), local, u"14.0.2"_s));
        // The announcement and the signature both say 14.0.1, so only the recorded floor of 14.0.2
        // can refuse it.
        vendorServer().setVersionAnswer(
            "*", "<?xml version=\"1.0\"?><reponse><version>14.0.1</version></reponse>");
        vendorServer().publish("instchr14.exe", script(), {}, "14.0.1");
        break;
    case UnfitWay::TamperedStatement:
        vendorServer().publish("instchr14.exe", script(), {}, "14.0.1");
        // Rewritten after signing, so the statement no longer matches its signature.
        vendorServer().alterStatement("instchr14.exe", "version 14.0.1", "version 14.0.2");
        break;
    case UnfitWay::FormerFormat:
        vendorServer().publish("instchr14.exe", script());
        vendorServer().signInFormerFormat("instchr14.exe");
        // The former form is a bare signature of exactly kSignatureSize bytes.
        ASSERT_EQ(fs::file_size(vendorServer().packageDir() / "instchr14.exe.sig"), kSignatureSize);
        break;
    case UnfitWay::TooLarge:
        // 1 << 20 = 1,048,576 bytes (the "1 Mo" of the message); the package is 3 << 20 =
        // 3,145,728 bytes.
        settings.maxPackageBytes = 1 << 20;
        vendorServer().publishOfSize("instchr14.exe", 3 << 20);
        break;
    }
    // With HTTP answering 500 under /sv/, the package and its signature can only come over FTP.
    if (transport == Transport::FtpOnly)
        vendorServer().setHttpFault("500", "/sv/*");

    auto window = openOn({}, folder, settings);
    vex::test::click(window.get(), u"btInstallComplete"_s);
    EXPECT_TRUE(visible(window.get(), u"pnErreur"_s));
    EXPECT_TRUE(text(window.get(), u"lbDetailErreur"_s).contains(QString::fromUtf8(c.told)))
        << text(window.get(), u"lbDetailErreur"_s).toStdString();
    EXPECT_EQ(window->centre().statut(), vex::ExitStatus::SignatureRefused);
    // Over a working HTTP, the signature is fetched exactly once; this count is not checked for
    // TooLarge.
    if (transport == Transport::HttpThenFtp && c.way != UnfitWay::TooLarge) {
        EXPECT_EQ(vendorServer().counter("http /sv/instchr14.exe.sig"), 1);
    }
    EXPECT_FALSE(ran());
    // A refused package leaves neither the final file nor its partial download behind.
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_FALSE(QFileInfo::exists(local + u".part"_s));
    EXPECT_FALSE(window->finDemandee());
    if (c.way == UnfitWay::Rollback) {
        // The refused rollback leaves the recorded version untouched.
        EXPECT_EQ(versionInstallee(vex::platform::current(), local), u"14.0.2"_s);
    }
}

// Seven ways times two transports give fourteen tests, named by unfitCaseName.
INSTANTIATE_TEST_SUITE_P(Table, UnfitPackage,
    ::testing::Combine(
        ::testing::Values(
            UnfitCase { "Replayed", UnfitWay::Replayed, "pour le fichier « silentchr14sv.exe »" },
            UnfitCase { "SignedForAnotherName", UnfitWay::SignedForAnotherName,
                "pour le fichier « instchr13.exe », et non pour « instchr14.exe »" },
            UnfitCase { "AnotherVersionThanAnnounced", UnfitWay::AnotherVersion,
                "faite pour la version 14.0.3, alors que le service de version annonce la "
                "version 14.0.2" },
            UnfitCase { "Rollback", UnfitWay::Rollback,
                "plus ancienne que la version 14.0.2 déjà installée" },
            UnfitCase { "TamperedStatement", UnfitWay::TamperedStatement,
                "La signature ne correspond pas" },
            UnfitCase { "FormerFormat", UnfitWay::FormerFormat, "de l'ancien format" },
            UnfitCase {
                "TooLarge", UnfitWay::TooLarge, "dépasse la taille maximale autorisée (1 Mo)" }),
        ::testing::Values(Transport::HttpThenFtp, Transport::FtpOnly)),
    vex::test::unfitCaseName);

class InstalledVersion : public vex::test::WindowTest { };

// The floor moves up with each installation, never down, and a newer package still runs.
TEST_F(InstalledVersion, IsRecordedAfterTheRunAndOnlyRises)
{
    const QString folder = productFolder();
    const QString local = folder + u"instchr14.exe"_s;
    vendorServer().publish("instchr14.exe", script());
    auto window = openOn({}, folder);
    vex::test::messages().expect(vex::ui::MessageAnswer::Ok, u"Installation terminée."_s);
    vex::test::click(window.get(), u"btInstallComplete"_s);
    ASSERT_TRUE(ran());
    // A successful run records the version it installed.
    EXPECT_EQ(versionInstallee(vex::platform::current(), local), u"14.0.2"_s);
    // Recording an older version succeeds, but the recorded floor stays at 14.0.2.
    EXPECT_TRUE(noterVersionInstallee(vex::platform::current(), local, u"14.0.1"_s));
    EXPECT_EQ(versionInstallee(vex::platform::current(), local), u"14.0.2"_s);
    // Another folder keeps its own floor.
    EXPECT_EQ(
        versionInstallee(vex::platform::current(), folder + u"autre/instchr14.exe"_s), QString());
}

} // namespace
