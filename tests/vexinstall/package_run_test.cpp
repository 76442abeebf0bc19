// Running packages: the installation sequences with real processes, the shortcut read back by
// lnkinfo, the manuals and the network edition's folder.
#include "files.h"
#include "platform/linux/linux_platform.h"
#include "platform/platform.h"
#include "test_environment.h"
#include "vexinstall/download_centre.h"
#include "vexinstall/package_run.h"
#include "vexinstall/package_signature.h"
#include "vexinstall_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::vendorServer;
using vex::ui::MessageAnswer;
using vex::ui::MessageIcon;

namespace {

namespace fs = std::filesystem;

// A package: a shell script that leaves a mark and exits with `code`.
void writePackage(const QString& path, int code, const QString& mark)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho ran >> '" + mark.toUtf8() + "'\nsleep 0.2\nexit "
        + QByteArray::number(code) + "\n");
    file.close();
    // As it arrives from the network: readable, not executable.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Runs the external lnkinfo tool on the shortcut, allowing up to 20 seconds, and returns its
// standard output for substring checks.
std::string lnkinfo(const fs::path& link)
{
    QProcess process;
    process.start(u"lnkinfo"_s, { QString::fromStdString(link.string()) });
    EXPECT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);
    return process.readAllStandardOutput().toStdString();
}

// lnkinfo misreports the show command: it is read from the header.
std::uint32_t showCommandOf(const fs::path& link)
{
    // The 4 bytes at offset 0x3C are assembled little-endian: bytes 05 00 00 00 give 5. A file
    // shorter than 0x40 bytes yields 0xFFFFFFFF, which no test expects.
    QFile file(QString::fromStdString(link.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 0x40)
        return 0xFFFFFFFF;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[0x3C + i]);
    return value;
}

// Windows' exit codes for the real process that ran: those cannot be made on Linux.
class WindowsCodes final : public vex::platform::LinuxPlatform {
public:
    // The code given here is what every run that starts reports, whatever the process itself exits
    // with.
    explicit WindowsCodes(int code)
        : code_(code)
    { }
    std::optional<int> runAndWait(const fs::path& program,
        const std::vector<std::string>& arguments, const fs::path& workingDirectory,
        vex::platform::Attendance attendance) override
    {
        // A process that cannot start still reports nullopt; only a run that ended is given code_.
        if (!LinuxPlatform::runAndWait(program, arguments, workingDirectory, attendance))
            return std::nullopt;
        return code_;
    }
    bool isSuccessExitCode(int code) override { return code == 0 || code == 3010 || code == 1641; }

private:
    int code_;
};

class PackageRun : public vex::test::ServerTest {
protected:
    // Creates the product folder from the descriptor and sets mark inside it, then takes the
    // centre through reading the product, finding the program folder, applying the product table
    // and choosing the full package, in that order.
    std::unique_ptr<DownloadCentre> centreFor(
        const QByteArray& descriptor, vex::platform::Platform& platform = vex::platform::current())
    {
        folder = productFolder(descriptor);
        mark = folder + u"ran.txt"_s;
        auto centre = std::make_unique<DownloadCentre>(folder, serverSettings(), platform);
        // The test expects LireProduit to return false for every descriptor used here.
        EXPECT_FALSE(centre->LireProduit());
        centre->TrouverDossierProgramFiles();
        centre->AppliquerTableProduits();
        centre->ChoisirPaquetComplet();
        centre->seconde = std::chrono::milliseconds(1);
        return centre;
    }

    // The mixed-case extension and the read-only guide check that the full install's deletion
    // removes every PDF and leaves the text file.
    void makeManuals()
    {
        QDir(folder).mkdir(u"manuel"_s);
        for (const QString& name : { u"guide.pdf"_s, u"AIDE.PDF"_s, u"lisezmoi.txt"_s }) {
            QFile file(folder + u"manuel/"_s + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QFile::setPermissions(folder + u"manuel/guide.pdf"_s, QFile::ReadOwner); // read-only
    }
    QStringList manuals() const { return QDir(folder + u"manuel"_s).entryList(QDir::Files); }
    // The package in place, signed by the vendor, checked and held as a download leaves it.
    void verify(DownloadCentre& centre)
    {
        std::string why;
        ASSERT_TRUE(signPackage(centre.FFichierINSTALL_LOCAL.toStdString(),
            (centre.FFichierINSTALL_LOCAL + u".sig"_s).toStdString(),
            vex::test::readFile(vendorServer().privateKeyFile()), "14.0.2", &why))
            << why;
        ASSERT_TRUE(centre.PaquetFourniAccepte(centre.FFichierINSTALL_LOCAL, window));
    }
    bool ran() const { return QFileInfo::exists(mark); }
    fs::path shortcut(const QString& version) const
    {
        // The shortcut is expected on the Desktop under the relocated test root, named "Chronalis
        // <version>.LNK".
        return vex::test::root() / "Desktop" / ("Chronalis " + version.toStdString() + ".LNK");
    }
    bool networkFolder() const
    {
        return QFileInfo(QString::fromStdString((vex::test::root() / "opt" / "chronalis").string()))
            .isDir();
    }

    QString folder;
    QString mark;
    // Given to the centre as its window; its steps count is checked after a run.
    vex::test::TestWindow window;
};

TEST_F(PackageRun, FullPackageOfTheNetworkEdition)
{
    // Descriptor 15 with code CHRR is the network edition: it gets the shortcut message, the
    // manuals' deletion and the network folder.
    auto centre = centreFor("15;8;14.0;CHRR;Chronalis Réseau;\r\n");
    writePackage(centre->FFichierINSTALL_LOCAL, 0, mark);
    makeManuals();
    vex::test::messages().expect(MessageAnswer::Ok,
        u"Installation terminée. Un raccourci nommé \"Chronalis 14.0\" a été placé sur votre "
        "Bureau Windows."_s);
    verify(*centre);
    centre->InstallerComplet(window);
    EXPECT_TRUE(ran());
    EXPECT_TRUE(centre->blInstallationTerminee);
    // Only lisezmoi.txt remains: both PDFs are removed, whatever the case of their extension and
    // though one is read-only.
    EXPECT_EQ(manuals(), QStringList({ u"lisezmoi.txt"_s }));
    EXPECT_TRUE(networkFolder());
    EXPECT_GT(window.steps, 3); // the window painted while the package ran

    const fs::path link = shortcut(u"14.0"_s);
    ASSERT_TRUE(fs::exists(link));
    const std::string info = lnkinfo(link);
    EXPECT_NE(info.find((folder + u"chrwres.exe"_s).toStdString()), std::string::npos) << info;
    EXPECT_NE(info.find("Working directory\t\t: " + folder.toStdString()), std::string::npos)
        << info;
    EXPECT_EQ(info.find("Command line arguments"), std::string::npos) << info;
    // The shortcut's target is chrwres.exe in the product folder, started there with no arguments,
    // and its header gives show command 5.
    EXPECT_EQ(showCommandOf(link), 5u);
}

TEST_F(PackageRun, OtherProductsGetNoNetworkFolder)
{
    auto centre = centreFor("1;8;14.0;CHR;Chronalis;\r\n");
    writePackage(centre->FFichierINSTALL_LOCAL, 0, mark);
    vex::test::messages().expect(MessageAnswer::Ok, u"Installation terminée."_s);
    verify(*centre);
    centre->InstallerComplet(window);
    EXPECT_TRUE(fs::exists(shortcut(u"14.0"_s)));
    // The same run for product 1 (CHR) places the shortcut but makes no network folder, and its
    // message does not mention the shortcut.
    EXPECT_FALSE(networkFolder());
}

// A desktop folder missing under the relocated root is made, and the shortcut told is there.
TEST_F(PackageRun, AMissingDesktopFolderIsMadeForTheShortcut)
{
    auto centre = centreFor("1;8;14.0;CHR;Chronalis;\r\n");
    writePackage(centre->FFichierINSTALL_LOCAL, 0, mark);
    // The whole Desktop folder is removed first, so the run must create it again.
    fs::remove_all(shortcut(u"14.0"_s).parent_path());
    vex::test::messages().expect(MessageAnswer::Ok,
        u"Installation terminée. Un raccourci nommé \"Chronalis 14.0\" a été placé sur votre "
        "Bureau Windows."_s);
    verify(*centre);
    centre->InstallerComplet(window);
    EXPECT_TRUE(fs::exists(shortcut(u"14.0"_s)));
}

TEST_F(PackageRun, ShortcutNameAfterTheEditionSwitch)
{
    // The answer is keyed on "0308-14.0" and makes the strong version "v14.0", which then names
    // the Gradix product's shortcut "Chronalis v14.0".
    vendorServer().setVersionAnswer("0308-14.0",
        "<?xml version=\"1.0\"?><r><version>14.1</version><numversion>0309</numversion></r>");
    auto centre = centreFor("3;8;14.0;GRX;Gradix;\r\n");
    centre->LireInfosVersion(centre->CleRequete(), centre->_strVersionForte, window);
    ASSERT_EQ(centre->_strVersionForte, u"v14.0"_s);
    writePackage(centre->FFichierINSTALL_LOCAL, 0, mark);
    vex::test::messages().expect(MessageAnswer::Ok, u"\"Chronalis v14.0\""_s);
    verify(*centre);
    centre->InstallerComplet(window);
    EXPECT_TRUE(fs::exists(shortcut(u"v14.0"_s)));
}

TEST_F(PackageRun, UpdateKeepsTheManuals)
{
    auto centre = centreFor("1;8;14.0;CHR;Chronalis;\r\n");
    centre->FFichierDL.clear();
    // The update keeps all three manuals and places no shortcut.
    centre->ChoisirPaquetMiseAJour();
    writePackage(centre->FFichierINSTALL_LOCAL, 0, mark);
    makeManuals();
    vex::test::messages().expect(MessageAnswer::Ok,
        u"Félicitations ! L'installation de la mise à jour est à présent terminée.\nMerci de "
        "relancer Chronalis."_s);
    verify(*centre);
    centre->InstallerMiseAJour(window);
    EXPECT_TRUE(ran());
    EXPECT_EQ(manuals().size(), 3);
    EXPECT_FALSE(fs::exists(shortcut(u"14.0"_s)));
}

// Links inside the program folder lead elsewhere: the manuals' deletion stays in the folder.
TEST_F(PackageRun, ManualsDeletionFollowsNoLink)
{
    centreFor("1;8;14.0;CHR;Chronalis;\r\n");
    const fs::path outside = vex::test::root() / "ailleurs";
    fs::create_directories(outside);
    for (const char* name : { "guide.pdf", "autre.pdf" }) {
        QFile file(QString::fromStdString((outside / name).string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const fs::path manuel = fs::path(folder.toStdString()) / "manuel";
    // Two layouts: "manuel" itself is a link to the outside folder, or "manuel" is a real folder
    // holding one PDF that links outside; remove_all clears the link, not its target, between
    // rounds.
    for (const bool folderIsALink : { true, false }) {
        SCOPED_TRACE(folderIsALink ? "manuel is a link" : "a PDF in manuel is a link");
        fs::remove_all(manuel);
        if (folderIsALink) {
            fs::create_directory_symlink(outside, manuel);
        } else {
            fs::create_directory(manuel);
            fs::create_symlink(outside / "autre.pdf", manuel / "autre.pdf");
        }
        SupprimerManuels(vex::platform::current(), folder);
        EXPECT_TRUE(fs::exists(outside / "guide.pdf"));
        EXPECT_TRUE(fs::exists(outside / "autre.pdf"));
    }
}

TEST_F(PackageRun, FailedPackageGetsNoSuccessMessageAndNoShortcut)
{
    auto centre = centreFor("15;8;14.0;CHRR;Chronalis Réseau;\r\n");
    // The script exits with 1, which the current platform treats as failure.
    writePackage(centre->FFichierINSTALL_LOCAL, 1, mark);
    vex::test::messages().expect(MessageAnswer::Ok,
        u"L'installation a échoué : le programme d'installation « "_s
            + QDir::toNativeSeparators(centre->FFichierINSTALL_LOCAL)
            + u" » s'est terminé avec le code 1."_s);
    verify(*centre);
    centre->InstallerComplet(window);
    EXPECT_TRUE(ran());
    // The failure is shown with the error icon; nothing the success path would do follows: no end
    // flag, no shortcut, no network folder.
    EXPECT_EQ(vex::test::messages().shown().at(0).icon, MessageIcon::Error);
    EXPECT_FALSE(centre->blInstallationTerminee);
    EXPECT_FALSE(fs::exists(shortcut(u"14.0"_s)));
    EXPECT_FALSE(networkFolder());
}

TEST_F(PackageRun, PackageThatCannotStartIsAFailure)
{
    auto centre = centreFor("1;8;14.0;CHR;Chronalis;\r\n");
    vex::test::messages().expect(MessageAnswer::Ok, u"n'a pas été vérifié : il n'est pas lancé."_s);
    // With no package in place, nothing has been verified, so the run refuses to start it.
    centre->InstallerMiseAJour(window); // no package at all
    EXPECT_FALSE(centre->blInstallationTerminee);

    // Verified, but no program the system can start.
    QFile garbage(centre->FFichierINSTALL_LOCAL);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The literal is split because "\x7fE" would read E as another hex digit; the file starts like
    // an ELF binary but cannot be run.
    garbage.write("\x7f"
                  "ELF not really");
    garbage.close();
    verify(*centre);
    vex::test::messages().expect(
        MessageAnswer::Ok, u"Impossible de lancer le programme d'installation « "_s);
    centre->InstallerMiseAJour(window);
    EXPECT_FALSE(centre->blInstallationTerminee);
}

TEST_F(PackageRun, SuccessCodesAreThePlatforms)
{
    // Each code is substituted by WindowsCodes for a script that exits 0; 3011 is a neighbour of
    // 3010 and must fail.
    const std::pair<int, bool> cases[]
        = { { 0, true }, { 3010, true }, { 1641, true }, { 1, false }, { 3011, false } };
    for (const auto& [code, success] : cases) {
        WindowsCodes platform(code);
        auto centre = centreFor("1;8;14.0;CHR;Chronalis;\r\n", platform);
        writePackage(centre->FFichierINSTALL_LOCAL, 0, mark);
        ResultatExecution run
            = ExecuterEtAttendre(platform, centre->FFichierINSTALL_LOCAL, {}, true, window);
        EXPECT_EQ(run.reussi, success) << code;
        // Only a failed run carries a message, ending with its code, e.g. " s'est terminé avec le
        // code 3011."
        EXPECT_EQ(
            run.echec.endsWith(u" s'est terminé avec le code "_s + QString::number(code) + u'.'),
            !success)
            << run.echec.toStdString();
    }
    // And the Linux platform's own rule.
    EXPECT_TRUE(vex::platform::current().isSuccessExitCode(0));
    EXPECT_FALSE(vex::platform::current().isSuccessExitCode(1));
}

struct SuppliedCase {
    const char* name;
    enum { Signed, WrongSignature, Unsigned } signature;
    // Only an unsigned package raises the question; the answer decides whether it runs.
    std::optional<MessageAnswer> question; // the answer to the confirmation, when asked
    bool runs;
};

class SuppliedPackage : public PackageRun, public ::testing::WithParamInterface<SuppliedCase> { };

TEST_P(SuppliedPackage, IsVerifiedOrConfirmed)
{
    const SuppliedCase& c = GetParam();
    auto centre = centreFor("1;8;14.0;CHR;Chronalis;\r\n");
    writePackage(centre->FFichierINSTALL_LOCAL, 0, mark);
    if (c.signature != SuppliedCase::Unsigned) {
        std::string why;
        QFile privateKey(QString::fromStdString(vendorServer().privateKeyFile().string()));
        ASSERT_TRUE(privateKey.open(QIODevice::ReadOnly));
        ASSERT_TRUE(signPackage(centre->FFichierINSTALL_LOCAL.toStdString(),
            (centre->FFichierINSTALL_LOCAL + u".sig"_s).toStdString(),
            privateKey.readAll().toStdString(), "14.0.2", &why))
            << why;
        // Appended after signing, so the stored signature no longer matches the file.
        if (c.signature == SuppliedCase::WrongSignature) {
            QFile package(centre->FFichierINSTALL_LOCAL);
            ASSERT_TRUE(package.open(QIODevice::Append));
            package.write("# changed\n");
        }
    }
    // Queued in the order the run shows them: the question, then the wrong-signature notice, then
    // the success.
    if (c.question)
        vex::test::messages().expect(*c.question, u"n'est pas accompagné de sa signature"_s);
    if (c.signature == SuppliedCase::WrongSignature)
        vex::test::messages().expect(
            MessageAnswer::Ok, u"sa signature n'est pas celle de l'éditeur"_s);
    if (c.runs)
        vex::test::messages().expect(MessageAnswer::Ok, u"Félicitations !"_s);
    // A progress page that ignores every update, since only the outcome is checked.
    struct : PageProgress {
        void maximum(std::int64_t) override { }
        void position(std::int64_t) override { }
        void texte(const QString&) override { }
    } page;
    EXPECT_EQ(centre->InstallerPaquetPresent(window, page), c.runs);
    EXPECT_EQ(ran(), c.runs);
    // Whether it ran or was refused, the supplied file is left where it was.
    EXPECT_TRUE(QFileInfo::exists(centre->FFichierINSTALL_LOCAL)); // the user's file stays
}

// The wrong signature is only reported and never asked about, so its case has no answer and does
// not run.
INSTANTIATE_TEST_SUITE_P(Signatures, SuppliedPackage,
    ::testing::Values(SuppliedCase { "Signed", SuppliedCase::Signed, std::nullopt, true },
        SuppliedCase { "WrongSignature", SuppliedCase::WrongSignature, std::nullopt, false },
        SuppliedCase { "UnsignedConfirmed", SuppliedCase::Unsigned, MessageAnswer::Yes, true },
        SuppliedCase { "UnsignedDeclined", SuppliedCase::Unsigned, MessageAnswer::No, false }),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
