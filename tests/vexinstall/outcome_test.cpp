// How a run of the download centre ends: its exit status, a supplied package refused in "cd"
// mode or after F5, the cursor over every question, the servers' texts shown as they are.
#include "common/run_log.h"
#include "files.h"
#include "platform/platform.h"
#include "test_platform.h"
#include "vexinstall/package_signature.h"
#include "vexinstall/quiet_download.h"
#include "vexinstall/ui/Principale.h"
#include "widgets.h"
#include "window_fixture.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::ExitStatus;
using vex::test::find;
using vex::test::vendorServer;
using vex::ui::MessageAnswer;

namespace {

class Outcome : public vex::test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Packages other tests published: each case here publishes what it needs.
        for (const char* name : { "instchr14.exe", "silentchr14sv.exe" })
            vendorServer().unpublish(name);
    }

    // The full package in a new product folder, as the media or the user put it there.
    QString folderWithPackage(bool signedPackage, bool tampered = false)
    {
        // The folder is joined to the file name with no separator added, so productFolder() must
        // return a path that already ends in one.
        const QString folder = productFolder();
        const QString package = folder + u"instchr14.exe"_s;
        writePackage(package);
        if (signedPackage) {
            // The signature is written beside the package as "<package>.sig", made with the vendor
            // server's private key for version "14.0.2"; EXPECT rather than ASSERT lets the test
            // go on and fail later on the outcome instead.
            QFile key(QString::fromStdString(vendorServer().privateKeyFile().string()));
            EXPECT_TRUE(key.open(QIODevice::ReadOnly));
            std::string why;
            EXPECT_TRUE(signPackage(package.toStdString(), (package + u".sig"_s).toStdString(),
                key.readAll().toStdString(), "14.0.2", &why))
                << why;
        }
        // The line is appended only after signing, so the signature covers the old contents and no
        // longer matches; appending before signing would give a valid signature.
        if (tampered) {
            QFile file(package);
            EXPECT_TRUE(file.open(QIODevice::Append));
            file.write("# changed\n");
        }
        return folder;
    }
    void writePackage(const QString& path)
    {
        QFile file(path);
        // ASSERT_TRUE in a void helper returns from the helper only, so the calling test carries
        // on without the package.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(script()));
    }
};

// The "cd" mode does all its work inside the constructor: the package runs and the end is
// requested before any click, which is why the checks follow the construction directly.
TEST_F(Outcome, CdModeInstallsAndEndsWithZero)
{
    const QString folder = folderWithPackage(true);
    // Expectations must be queued before the window exists, because the constructor shows the
    // message.
    vex::test::messages().expect(
        MessageAnswer::Ok, u"Félicitations ! L'installation est à présent terminée."_s);
    TfmPrincipale window(u"cd"_s, folder, serverSettings(), vex::platform::current());
    EXPECT_TRUE(ran());
    EXPECT_TRUE(window.finDemandee());
    EXPECT_EQ(window.statutSortie(), ExitStatus::Success);
}

TEST_F(Outcome, FailingPackageInCdModeEndsWithItsStatus)
{
    // No ".sig" is written beside this package, so the run first asks about the missing signature;
    // the "Yes" answer lets the script run and exit with 3.
    const QString folder = productFolder();
    QFile package(folder + u"instchr14.exe"_s);
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write("#!/bin/sh\nexit 3\n");
    package.close();
    // Expectations are consumed in order: the signature question comes before the failure message.
    vex::test::messages().expect(MessageAnswer::Yes, u"n'est pas accompagné de sa signature"_s);
    vex::test::messages().expect(MessageAnswer::Ok, u"s'est terminé avec le code 3."_s);
    TfmPrincipale window(u"cd"_s, folder, serverSettings(), vex::platform::current());
    EXPECT_TRUE(window.finDemandee());
    EXPECT_EQ(window.statutSortie(), ExitStatus::Failed);
}

// A package refused in "cd" mode or after F5: the page says so, "Télécharger" works again.
struct RefusalCase {
    const char* name;
    bool f5; // else the "cd" parameter
    bool tampered; // else unsigned, and the user answers "Non"
    // The exact text lbProgression must show after the refusal.
    const char* said;
    // The status right after the refusal, before the second download replaces it.
    ExitStatus status;
};

class RefusedPackage : public Outcome, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(RefusedPackage, LeavesThePageUsable)
{
    const RefusalCase& c = GetParam();
    // The same flag is passed twice: a tampered package is signed and then altered, while any
    // other package is left unsigned, which is what makes the user's "Non" possible.
    const QString folder = folderWithPackage(c.tampered, c.tampered);
    // A wrong signature is only reported and acknowledged, with no question; an unsigned package
    // is asked about and declined.
    if (c.tampered)
        vex::test::messages().expect(
            MessageAnswer::Ok, u"sa signature n'est pas celle de l'éditeur"_s);
    else
        vex::test::messages().expect(MessageAnswer::No, u"n'est pas accompagné de sa signature"_s);
    // In "cd" mode the supplied package is handled while the window opens; in the F5 cases the
    // window opens on "choix" and the key press hands it the package.
    auto window = openOn(c.f5 ? u"choix"_s : u"cd"_s, folder);
    if (c.f5)
        QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_FALSE(ran());
    EXPECT_FALSE(window->finDemandee());
    // After the refusal the window stays on the full-package page with the bar at 0 and the
    // download button enabled, so the user can still fetch the package.
    EXPECT_EQ(page(*window), TfmPrincipale::PageComplete);
    EXPECT_EQ(text(window.get(), u"lbProgression"_s), QString::fromUtf8(c.said));
    EXPECT_EQ(find<QProgressBar>(window.get(), u"pbInstall"_s)->value(), 0);
    EXPECT_EQ(window->statutSortie(), c.status);
    auto* download = find<QPushButton>(window.get(), u"btInstallComplete"_s);
    ASSERT_TRUE(download->isEnabled());

    // The vendor's own package comes down and replaces the refused one.
    vendorServer().publish("instchr14.exe", script());
    // Clicking download fetches the published package, runs it and overwrites the refusal's status
    // with Success, so a refusal does not stick once a later run succeeds.
    vex::test::messages().expect(MessageAnswer::Ok, u"Installation terminée."_s);
    vex::test::click(window.get(), u"btInstallComplete"_s);
    EXPECT_TRUE(ran());
    EXPECT_EQ(window->statutSortie(), ExitStatus::Success);
}

// The four cases cross the two ways in (the "cd" parameter or F5) with the two refusals; a wrong
// signature ends with SignatureRefused and a declined one with Cancelled, and each gtest case is
// named after its name field.
INSTANTIATE_TEST_SUITE_P(Modes, RefusedPackage,
    ::testing::Values(
        RefusalCase { "CdWrongSignature", false, true,
            "Le fichier instchr14.exe n'a pas été installé : sa signature n'est pas celle de "
            "l'éditeur.",
            ExitStatus::SignatureRefused },
        RefusalCase { "CdDeclined", false, false, "Le fichier instchr14.exe n'a pas été installé.",
            ExitStatus::Cancelled },
        RefusalCase { "F5WrongSignature", true, true,
            "Le fichier instchr14.exe n'a pas été installé : sa signature n'est pas celle de "
            "l'éditeur.",
            ExitStatus::SignatureRefused },
        RefusalCase { "F5Declined", true, false, "Le fichier instchr14.exe n'a pas été installé.",
            ExitStatus::Cancelled }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Outcome, FailedDownloadsEndWithTheirStatus)
{
    // Nothing closes the window here: the status is what the program would end with.
    vendorServer().setFtpFault("wrong-password");
    auto window = open({});
    // A freshly opened window with nothing done yet would end with Cancelled.
    EXPECT_EQ(window->statutSortie(), ExitStatus::Cancelled); // nothing happened yet
    vex::test::click(window.get(), u"btInstallComplete"_s);
    // With the FTP log-in refused, the download ends with RetryLater.
    EXPECT_EQ(window->statutSortie(), ExitStatus::RetryLater);
    // The manual follow-up button is expected to use the clipboard, so that expectation is set
    // before the click.
    vex::test::clipboard().expect();
    vex::test::click(window.get(), u"btSuiteManuelle"_s);
    EXPECT_EQ(window->statutSortie(), ExitStatus::ManualProcedureNeeded);

    // reset clears the FTP fault and the publications; the package comes back unsigned and HTTP
    // answers 404 for it, and the download ends refused without running anything.
    vendorServer().reset();
    vendorServer().publish("instchr14.exe", script(), vex::test::VendorServer::Signing::Unsigned);
    vendorServer().setHttpFault("404", "/sv/instchr14.exe");
    auto unsignedPackage = open({});
    vex::test::click(unsignedPackage.get(), u"btInstallComplete"_s);
    EXPECT_EQ(unsignedPackage->statutSortie(), ExitStatus::SignatureRefused);
    EXPECT_FALSE(ran());

    // The server state from the block above is still in force; with an empty public key in the
    // settings the package cannot be checked, and the outcome is SignatureRefused as well.
    vex::vexinstall::Settings withoutKey = serverSettings();
    withoutKey.signingPublicKey.clear();
    auto noKey = open({}, withoutKey);
    vex::test::click(noKey.get(), u"btInstallComplete"_s);
    EXPECT_EQ(noKey->statutSortie(), ExitStatus::SignatureRefused);
}

TEST_F(Outcome, UnreadableDescriptorEndsWithItsStatus)
{
    vex::test::messages().expect(MessageAnswer::Ok, u"_logver.lic"_s);
    // The descriptor differs from the one the other tests use only in its third field, "14"
    // instead of "14.0"; the window reports the file by name, requests its own end and ends with
    // SourceAbsent.
    auto window = open({}, serverSettings(), "1;8;14;CHR;Chronalis;\r\n");
    EXPECT_TRUE(window->finDemandee());
    EXPECT_EQ(window->statutSortie(), ExitStatus::SourceAbsent);
}

// The same situation ends with the same status from the window and from "/quiet": one table
// of outcomes for both.
enum class Situation {
    Installed,
    PackageFails, // the package ends with 3
    PackageStartedARestart, // it ends with 1641, as Windows Installer does
    BothTransportsDown, // HTTP answers 500, the FTP server refuses the log-in
    FtpCutOff, // HTTP refuses the package, the FTP transfer breaks off half-way
    NotPublishedPastItsDate, // on neither server, though its announced date has passed
    // The package is published without its signature and HTTP answers 404 for it.
    SignatureMissing,
    ShortcutNotWritten, // a folder holds the shortcut's name on the desktop
    DesktopNotMade, // a file holds the desktop folder's name
};

struct FaceCase {
    const char* name;
    Situation situation;
    std::vector<const char*> boxes; // the window's messages, in order
    // Expected from the window's statutSortie() and, through vex::exitCode, from the unattended
    // run's return value.
    ExitStatus status;
    // When set, each face must record exactly one run of the package, attended for the window and
    // unattended for "/quiet"; when clear, none.
    bool packageRuns;
};

// Runs packages for real; `code`, when set, stands for the exit code Windows would give.
class PackagePlatform : public vex::test::TestPlatform {
public:
    // Left empty, the script's real exit code is kept.
    std::optional<int> code;
    std::optional<int> runAndWait(const Path& program, const std::vector<std::string>& arguments,
        const Path& workingDirectory, vex::platform::Attendance attendance) override
    {
        std::optional<int> ended
            = TestPlatform::runAndWait(program, arguments, workingDirectory, attendance);
        // A package that could not be run keeps nullopt even when code is set; a run that ended
        // has its code replaced, e.g. a script exiting 0 with code = 1641 reports 1641.
        return ended && code ? code : ended;
    }
    bool isSuccessExitCode(int exitCode) override
    {
        // The success rule is overridden here with the codes 0, 3010 and 1641, so the 1641
        // substitution counts as success while its own status, RestartStarted, is still checked.
        return exitCode == 0 || exitCode == 3010 || exitCode == 1641;
    }
};

class BothFaces : public Outcome, public ::testing::WithParamInterface<FaceCase> {
protected:
    // The servers and the workstation as the situation wants them, for a new product folder.
    QString prepare(const QString& name, PackagePlatform& platform)
    {
        // Each face calls this with a new platform, so reset keeps faults and publications from
        // the other face or an earlier case from leaking in.
        vendorServer().reset();
        vendorServer().setVersionAnswer("*", vex::test::kVersionAnswer);
        // A separator is appended because file names are joined to the folder directly.
        const QString folder
            = QString::fromStdString(vex::test::makeFolder(name.toStdString()).string()) + u'/';
        QFile descriptor(folder + u"_logver.lic"_s);
        EXPECT_TRUE(descriptor.open(QIODevice::WriteOnly));
        descriptor.write("1;8;14.0;CHR;Chronalis;\r\n");
        // The window writes on the user's desktop, an unattended run on the common one.
        const std::filesystem::path shortcut = platform.desktopDirectory() / "Chronalis 14.0.LNK";
        const std::filesystem::path common
            = platform.commonDesktopDirectory() / "Chronalis 14.0.LNK";
        // The error_code overload keeps remove_all from throwing when a path is missing or, after
        // DesktopNotMade, lies under a file rather than a folder.
        std::error_code notThere; // nor a desktop folder, after DesktopNotMade
        std::filesystem::remove_all(shortcut, notThere);
        std::filesystem::remove_all(common, notThere);
        switch (GetParam().situation) {
        case Situation::Installed: vendorServer().publish("instchr14.exe", script()); break;
        case Situation::PackageFails:
            // The padding follows the exit line, so the shell never reaches it; the package still
            // ends with 3.
            vendorServer().publish("instchr14.exe", "#!/bin/sh\nexit 3\n" + std::string(3000, '#'));
            break;
        case Situation::PackageStartedARestart:
            vendorServer().publish("instchr14.exe", script());
            // The script itself exits 0; the platform reports 1641 in its place.
            platform.code = 1641;
            break;
        case Situation::BothTransportsDown:
            vendorServer().publish("instchr14.exe", script());
            // Every HTTP path under /sv/ answers 500 and the FTP log-in is refused, so neither way
            // can fetch the package.
            vendorServer().setHttpFault("500", "/sv/*");
            vendorServer().setFtpFault("wrong-password");
            break;
        case Situation::FtpCutOff:
            // A 3,000,000-byte package is published; HTTP answers 404 for it and the FTP server
            // drops the transfer part-way.
            vendorServer().publishOfSize("instchr14.exe", 3'000'000);
            vendorServer().setHttpFault("404", "/sv/*");
            vendorServer().setFtpFault("drop-retr");
            break;
        case Situation::NotPublishedPastItsDate:
            vendorServer().unpublish("instchr14.exe");
            // Announced in the workstation's short format.
            vendorServer().setVersionAnswer("*",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<reponse><version>14.0.2</version>"
                "<date>02/09/2024</date><dateversion>"
                    + QLocale().toString(QDate(2024, 9, 9), QLocale::ShortFormat).toStdString()
                    + "</dateversion></reponse>");
            break;
        case Situation::SignatureMissing:
            vendorServer().publish(
                "instchr14.exe", script(), vex::test::VendorServer::Signing::Unsigned);
            vendorServer().setHttpFault("404", "/sv/instchr14.exe");
            break;
        case Situation::ShortcutNotWritten:
            vendorServer().publish("instchr14.exe", script());
            // Folders take the shortcut's names on both desktops, so no shortcut file can be
            // written there.
            std::filesystem::create_directories(shortcut);
            std::filesystem::create_directories(common);
            break;
        case Situation::DesktopNotMade:
            vendorServer().publish("instchr14.exe", script());
            for (const std::filesystem::path& desktop :
                { platform.desktopDirectory(), platform.commonDesktopDirectory() }) {
                // Each desktop folder is replaced by a plain file of the same name, so no shortcut
                // can be placed under it.
                std::filesystem::remove_all(desktop);
                std::ofstream(desktop) << "pas un dossier";
            }
            break;
        }
        return folder;
    }
};

TEST_P(BothFaces, SameStatus)
{
    const FaceCase& c = GetParam();
    // One Attended entry when the package is expected to run, none otherwise.
    const std::vector<vex::platform::Attendance> attended(
        c.packageRuns ? 1U : 0U, vex::platform::Attendance::Attended);
    {
        SCOPED_TRACE("window");
        PackagePlatform platform;
        // Each face gets its own platform and its own product folder ("Fenetre", "SansFenetre"),
        // so the two runs share no files.
        const QString folder = prepare(u"Fenetre"_s, platform);
        for (const char* box : c.boxes)
            vex::test::messages().expect(MessageAnswer::Ok, QString::fromUtf8(box));
        TfmPrincipale window({}, folder, serverSettings(), platform);
        // The centre's seconde is cut to one millisecond for this run.
        window.centre().seconde = std::chrono::milliseconds(1);
        vex::test::click(&window, u"btInstallComplete"_s);
        EXPECT_EQ(window.statutSortie(), c.status);
        EXPECT_EQ(platform.attendances, attended);
    }
    {
        SCOPED_TRACE("unattended");
        PackagePlatform platform;
        DemandeSilencieuse demande;
        demande.programFolder = prepare(u"SansFenetre"_s, platform);
        demande.settings = serverSettings();
        vex::common::RunLog log(demande.programFolder + u"vexinstall.log"_s, u"vexinstall"_s);
        // The unattended run returns the process exit code itself, compared with vex::exitCode of
        // the same status; on a mismatch its log file is printed.
        EXPECT_EQ(telechargementSilencieux(demande, platform, log), vex::exitCode(c.status))
            << vex::test::readFile((demande.programFolder + u"vexinstall.log"_s).toStdString());
        // Nobody there: the shell is told so, and asks nothing.
        const std::vector<vex::platform::Attendance> unattended(
            c.packageRuns ? 1U : 0U, vex::platform::Attendance::Unattended);
        EXPECT_EQ(platform.attendances, unattended);
    }
}

// The shortcut cases show that a package that ran still ends the whole run with Failed when its
// shortcut cannot be placed, on both faces.
INSTANTIATE_TEST_SUITE_P(Table, BothFaces,
    ::testing::Values(FaceCase { "Installed", Situation::Installed, { "Installation terminée." },
                          ExitStatus::Success, true },
        FaceCase { "PackageFails", Situation::PackageFails, { "s'est terminé avec le code 3." },
            ExitStatus::Failed, true },
        FaceCase { "PackageStartedARestart", Situation::PackageStartedARestart,
            { "Installation terminée." }, ExitStatus::RestartStarted, true },
        FaceCase { "BothTransportsDown", Situation::BothTransportsDown, {}, ExitStatus::RetryLater,
            false },
        FaceCase { "FtpCutOff", Situation::FtpCutOff, {}, ExitStatus::RetryLater, false },
        FaceCase { "NotPublishedPastItsDate", Situation::NotPublishedPastItsDate, {},
            ExitStatus::ManualProcedureNeeded, false },
        FaceCase { "SignatureMissing", Situation::SignatureMissing, {},
            ExitStatus::SignatureRefused, false },
        FaceCase { "ShortcutNotWritten", Situation::ShortcutNotWritten,
            { "Installation terminée. Un raccourci nommé \"Chronalis 14.0\" n'a pas pu être "
              "placé sur votre Bureau Windows." },
            ExitStatus::Failed, true },
        FaceCase { "DesktopNotMade", Situation::DesktopNotMade,
            { "Installation terminée. Un raccourci nommé \"Chronalis 14.0\" n'a pas pu être "
              "placé sur votre Bureau Windows." },
            ExitStatus::Failed, true }),
    [](const auto& test) { return std::string(test.param.name); });

// Every question and message comes with the usual cursor, whatever step shows it.
TEST_F(Outcome, NoMessageUnderTheHourglass)
{
    // The unsigned package's question and the success of "cd" mode.
    const QString folder = folderWithPackage(false);
    // Both are queued before the "cd" window is built, since it asks and reports while it is
    // constructed.
    vex::test::messages().expect(MessageAnswer::Yes, u"n'est pas accompagné de sa signature"_s);
    vex::test::messages().expect(MessageAnswer::Ok, u"Félicitations !"_s);
    {
        // The inner scope destroys the "cd" window before the next one opens.
        TfmPrincipale cd(u"cd"_s, folder, serverSettings(), vex::platform::current());
    }

    // The success of a download.
    vendorServer().publish("instchr14.exe", script());
    auto window = open({});
    vex::test::messages().expect(MessageAnswer::Ok, u"Installation terminée."_s);
    vex::test::click(window.get(), u"btInstallComplete"_s);

    // The update page's HTTP error, a failed update run, printing with and without a printer.
    vendorServer().reset();
    vendorServer().setFtpFault("wrong-password");
    // The update page is opened on "sv" with the FTP log-in refused, so its download fails with a
    // message.
    auto update = open(u"sv"_s);
    vex::test::messages().expect(MessageAnswer::Ok, u"Impossible de télécharger depuis "_s);
    vex::test::click(update.get(), u"btInstallSV"_s);
    vex::test::clipboard().expect();
    vex::test::click(update.get(), u"btSuiteManuelleSV"_s);
    vex::test::printer().expect(true);
    vex::test::messages().expect(MessageAnswer::Ok, u"envoyée à l'imprimante"_s);
    // The slot is called by name with a direct connection, so printing runs synchronously before
    // the next step.
    QMetaObject::invokeMethod(update.get(), "lbImprimerSvClick", Qt::DirectConnection);
    vex::test::printer().removeDefaultPrinter();
    vex::test::messages().expect(MessageAnswer::Yes, u"Aucune imprimante"_s);
    // The file dialog offered when no printer is left is expected and given an empty answer.
    vex::test::fileDialog().expect({});
    QMetaObject::invokeMethod(update.get(), "lbImprimerSvClick", Qt::DirectConnection);

    // Six messages in all: the signature question, the two successes, the download error and the
    // two printing messages.
    EXPECT_EQ(vex::test::messages().shown().size(), 6U);
    EXPECT_EQ(vex::test::messages().shownUnderHourglass(), QStringList());
    EXPECT_EQ(vex::test::fileDialog().openedUnderHourglass(), QStringList());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// An answer of the version service, or a server's reply, may not format what the page shows.
TEST_F(Outcome, ServerTextsAreShownAsPlainText)
{
    // The escaped tags become literal "<b>" and "<i>" text once the XML is read, so a label that
    // interpreted rich text would format them instead of showing them.
    vendorServer().setVersionAnswer("*",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<reponse>"
        "<version>&lt;b&gt;14.0.2&lt;/b&gt;</version><date>&lt;i&gt;12/06/2023&lt;/i&gt;</date>"
        "</reponse>");
    auto window = open(u"choix"_s);
    // Both pages are shown so that their labels have been filled from the answer.
    window->AfficherPageComplete();
    window->AfficherPageMiseAJour();
    // Error, progress and download-address labels are checked too, since they can carry a server's
    // reply.
    for (const QString& name : { u"lbVersion"_s, u"lbDate"_s, u"lbDetailErreur"_s,
             u"lbProgression"_s, u"lbVersionSV"_s, u"lbDateSV"_s, u"lbDetailErreurSV"_s,
             u"lbProgressionSV"_s, u"lbAdresseDLSV"_s, u"lbNomFichierDLSV"_s }) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(find<QLabel>(window.get(), name)->textFormat(), Qt::PlainText);
    }
}

} // namespace
