// A package runs only where and when its signature says: the vendor's signature of another
// file, of another version, of an older version than the one installed, in the former format,
// or of a package larger than the settings allow, is refused in the window whichever transport
// brings it.
#include "files.h"
#include "vexinstall/installed_versions.h"
#include "vexinstall/package_signature.h"
#include "widgets.h"
#include "window_fixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::find;
using vex::test::vendorServer;
using vex::test::VendorServer;

namespace {

namespace fs = std::filesystem;

enum class Way {
    Replayed,
    SignedForAnotherName,
    AnotherVersion,
    Rollback,
    TamperedStatement,
    FormerFormat,
    TooLarge
};

struct RefusedCase {
    const char* name;
    Way way;
    const char* reason; // in the warning panel
};

enum class Transport { HttpThenFtp, FtpOnly };

class UnfitPackage : public vex::test::WindowTest,
                     public ::testing::WithParamInterface<std::tuple<RefusedCase, Transport>> {
protected:
    void copy(const std::string& from, const std::string& to) const
    {
        const fs::path dir = vendorServer().packageDir();
        fs::copy_file(dir / from, dir / to, fs::copy_options::overwrite_existing);
    }
    void edit(const std::string& name, const std::string& from, const std::string& to) const
    {
        const fs::path file = vendorServer().packageDir() / name;
        std::string text = vex::test::readFile(file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << text.replace(at, from.size(), to);
    }
};

TEST_P(UnfitPackage, NeverRunsNorTakesThePackagesName)
{
    const auto& [c, transport] = GetParam();
    const QString folder = productFolder();
    const QString local = folder + u"instchr14.exe"_s;
    Settings settings = serverSettings();
    switch (c.way) {
    case Way::Replayed: // the bytes and signature of the vendor's update, under the full name
        vendorServer().publish("silentchr14sv.exe", script());
        copy("silentchr14sv.exe", "instchr14.exe");
        copy("silentchr14sv.exe.sig", "instchr14.exe.sig");
        break;
    case Way::SignedForAnotherName:
        vendorServer().publish("instchr13.exe", script());
        copy("instchr13.exe", "instchr14.exe");
        copy("instchr13.exe.sig", "instchr14.exe.sig");
        break;
    case Way::AnotherVersion:
        vendorServer().publish("instchr14.exe", script(), {}, "14.0.3");
        break;
    case Way::Rollback:
        // 14.0.2 was installed here; the server now offers a package signed for 14.0.1.
        ASSERT_TRUE(noterVersionInstallee(vex::platform::current(), local, u"14.0.2"_s));
        vendorServer().setVersionAnswer(
            "*", "<?xml version=\"1.0\"?><reponse><version>14.0.1</version></reponse>");
        vendorServer().publish("instchr14.exe", script(), {}, "14.0.1");
        break;
    case Way::TamperedStatement:
        vendorServer().publish("instchr14.exe", script(), {}, "14.0.1");
        edit("instchr14.exe.sig", "version 14.0.1", "version 14.0.2");
        break;
    case Way::FormerFormat: {
        const fs::path dir = vendorServer().packageDir();
        vendorServer().publish("instchr14.exe", script());
        const std::string sh = "cd '" + dir.string()
            + "' && openssl dgst -sha256 -binary instchr14.exe > digest && openssl pkeyutl -sign"
              " -inkey '"
            + vendorServer().privateKeyFile().string()
            + "' -rawin -in digest -out instchr14.exe.sig && rm digest";
        ASSERT_EQ(std::system(sh.c_str()), 0);
        ASSERT_EQ(fs::file_size(dir / "instchr14.exe.sig"), kSignatureSize);
        break;
    }
    case Way::TooLarge:
        settings.maxPackageBytes = 1 << 20;
        vendorServer().publishOfSize("instchr14.exe", 3 << 20);
        break;
    }
    if (transport == Transport::FtpOnly)
        vendorServer().setHttpFault("500", "/sv/*");

    auto window = openOn({}, folder, settings);
    vex::test::click(window.get(), u"btInstallComplete"_s);
    EXPECT_TRUE(visible(window.get(), u"pnErreur"_s));
    EXPECT_TRUE(text(window.get(), u"lbDetailErreur"_s).contains(QString::fromUtf8(c.reason)))
        << text(window.get(), u"lbDetailErreur"_s).toStdString();
    EXPECT_EQ(window->centre().statut(), vex::ExitStatus::SignatureRefused);
    if (transport == Transport::HttpThenFtp && c.way != Way::TooLarge) {
        EXPECT_EQ(vendorServer().counter("http /sv/instchr14.exe.sig"), 1);
    }
    EXPECT_FALSE(ran());
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_FALSE(QFileInfo::exists(local + u".part"_s));
    EXPECT_FALSE(window->finDemandee());
    if (c.way == Way::Rollback) {
        EXPECT_EQ(versionInstallee(vex::platform::current(), local), u"14.0.2"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UnfitPackage,
    ::testing::Combine(
        ::testing::Values(
            RefusedCase { "Replayed", Way::Replayed, "pour le fichier « silentchr14sv.exe »" },
            RefusedCase { "SignedForAnotherName", Way::SignedForAnotherName,
                "pour le fichier « instchr13.exe », et non pour « instchr14.exe »" },
            RefusedCase { "AnotherVersionThanAnnounced", Way::AnotherVersion,
                "faite pour la version 14.0.3, alors que le service de version annonce la "
                "version 14.0.2" },
            RefusedCase {
                "Rollback", Way::Rollback, "plus ancienne que la version 14.0.2 déjà installée" },
            RefusedCase {
                "TamperedStatement", Way::TamperedStatement, "La signature ne correspond pas" },
            RefusedCase { "FormerFormat", Way::FormerFormat, "de l'ancien format" },
            RefusedCase {
                "TooLarge", Way::TooLarge, "dépasse la taille maximale autorisée (1 Mo)" }),
        ::testing::Values(Transport::HttpThenFtp, Transport::FtpOnly)),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name)
            + (std::get<1>(test.param) == Transport::FtpOnly ? "OverFtp" : "OverHttpAndFtp");
    });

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
    EXPECT_EQ(versionInstallee(vex::platform::current(), local), u"14.0.2"_s);
    EXPECT_TRUE(noterVersionInstallee(vex::platform::current(), local, u"14.0.1"_s));
    EXPECT_EQ(versionInstallee(vex::platform::current(), local), u"14.0.2"_s);
    // Another folder keeps its own floor.
    EXPECT_EQ(
        versionInstallee(vex::platform::current(), folder + u"autre/instchr14.exe"_s), QString());
}

} // namespace
