// Pages 1 and 2 of the window: the download buttons, their warning panels, the installation
// that follows, no re-entry, cancellation.
#include "fixture_paths.h"
#include "platform/platform.h"
#include "vexinstall/package_file.h"
#include "vexinstall/ui/Principale.h"
#include "vexinstall/ui/download_page.h"
#include "widgets.h"
#include "window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::find;
using vex::test::vendorServer;
using vex::ui::MessageAnswer;

namespace {

using DownloadPages = vex::test::WindowTest;

TEST_F(DownloadPages, FullPackageOverHttpIsInstalledAndTheProgramEnds)
{
    vendorServer().publish("instchr14.exe", script());
    auto window = open({});
    // Registered before the click: the completion box is raised while the click is still being
    // handled, and the message double answers it with Ok.
    vex::test::messages().expect(MessageAnswer::Ok, u"Installation terminée."_s);
    vex::test::click(window.get(), u"btInstallComplete"_s);
    EXPECT_TRUE(ran());
    // After a successful run the program asks to end, the button stays disabled so the package
    // cannot be fetched twice, and the bar rests at 100.
    EXPECT_TRUE(window->finDemandee());
    EXPECT_FALSE(find<QPushButton>(window.get(), u"btInstallComplete"_s)->isEnabled());
    EXPECT_EQ(find<QProgressBar>(window.get(), u"pbInstall"_s)->value(), 100);
    // No FTP connection at all: a successful HTTP download does not go on to the FTP attempt.
    EXPECT_EQ(vendorServer().counter("ftp connections"), 0);
    EXPECT_EQ(vendorServer().counter("http /sv/instchr14.exe"), 1);
}

// HTTP answers 500 for the package, so the download falls back to FTP, and the single RETR of the
// same name shows where the run package came from.
TEST_F(DownloadPages, FullPackageOverFtpWhenHttpFails)
{
    vendorServer().publish("instchr14.exe", script());
    vendorServer().setHttpFault("500", "/sv/instchr14.exe");
    auto window = open({});
    vex::test::messages().expect(MessageAnswer::Ok, u"Installation terminée."_s);
    vex::test::click(window.get(), u"btInstallComplete"_s);
    EXPECT_TRUE(ran());
    EXPECT_EQ(vendorServer().counter("ftp RETR instchr14.exe"), 1);
}

// Update mode: nothing is published over HTTP, and the FTP server refuses the log-in, so both
// routes fail and the update page shows its error panel.
TEST_F(DownloadPages, UpdateRefusedByTheFtpServerOffersTheInteractivePackage)
{
    vendorServer().setFtpFault("wrong-password");
    auto window = open(u"sv"_s);
    // The update page shows the HTTP attempt's failure first.
    vex::test::messages().expect(MessageAnswer::Ok, u"Impossible de télécharger depuis "_s);
    vex::test::click(window.get(), u"btInstallSV"_s);
    EXPECT_TRUE(visible(window.get(), u"pnErreurSV"_s));
    // The panel replaces Image3: both sit in the same place on the page, and only one may show.
    EXPECT_FALSE(visible(window.get(), u"Image3"_s));
    EXPECT_TRUE(
        text(window.get(), u"lbDetailErreurSV"_s).startsWith(u"Connexion FTP impossible : "_s));
    EXPECT_TRUE(visible(window.get(), u"btSuiteManuelleSV"_s));
    EXPECT_TRUE(visible(window.get(), u"lbDetailErreurSVSuite"_s));
    // The manual procedure names the interactive package, chr14sv.exe, and its HTTP address on the
    // test server's port. The local target stays the silent package in the program folder.
    EXPECT_EQ(text(window.get(), u"lbNomFichierDLSV"_s), u"chr14sv.exe"_s);
    EXPECT_EQ(text(window.get(), u"lbAdresseDLSV"_s),
        u"http://127.0.0.1:"_s + QString::number(vendorServer().httpPort()) + u"/sv/chr14sv.exe"_s);
    EXPECT_EQ(window->centre().FFichierINSTALL_LOCAL,
        window->centre().programFolder() + u"silentchr14sv.exe"_s);
    // After the failure the button stays disabled and the program does not end, so the user can
    // follow the manual procedure.
    EXPECT_FALSE(find<QPushButton>(window.get(), u"btInstallSV"_s)->isEnabled());
    EXPECT_FALSE(window->finDemandee());
}

// The release date as a French workstation writes and reads it: the locale is pinned, so that
// each date means what its case says.
class NotPublishedYet : public vex::test::WindowTest {
protected:
    // The base SetUp runs first, then the locale is pinned. TearDown restores the locale before
    // the base TearDown, the reverse order.
    void SetUp() override
    {
        WindowTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }
    void TearDown() override
    {
        QLocale::setDefault(previous_);
        WindowTest::TearDown();
    }

private:
    // Default-constructed with the fixture, before SetUp changes anything, so it holds the locale
    // that was the default until then.
    QLocale previous_;
};

TEST_F(NotPublishedYet, PagesFollowTheAnnouncedDate)
{
    struct Case {
        const char* label;
        bool update;
        int daysFromToday;
        QString detail; // empty: the announced date's sentence
        // Whether the button to the manual procedure must show.
        bool invitation;
    };
    const QString notYet = u"Le fichier n'est pas encore disponible. "_s;
    const Case cases[] = {
        { "full package, date to come", false, 10, {}, false },
        { "full package, date today", false, 0, {}, false },
        { "full package, date passed", false, -1,
            u"Impossible de télécharger automatiquement le fichier."_s, true },
        { "update, date to come", true, 10, notYet + u"Merci de réessayer ultérieurement."_s,
            false },
        { "update, date passed", true, -3,
            u"Impossible de télécharger automatiquement le fichier."_s, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared for each case, so the faults, files and counters of the previous case do not
        // carry over.
        vendorServer().reset();
        // Written dd/MM/yyyy. For example, with 10 days from 01/03/2024 the version answer
        // announces 11/03/2024.
        const QString announced
            = QDate::currentDate().addDays(c.daysFromToday).toString(u"dd/MM/yyyy"_s);
        vendorServer().setVersionAnswer("*",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<reponse><version>14.0.2</version>"
            "<date>12/06/2023</date><dateversion>"
                + announced.toStdString() + "</dateversion></reponse>");
        const std::string name = c.update ? "silentchr14sv.exe" : "instchr14.exe";
        vendorServer().publishOfSize(name, 100'000);
        // HTTP answers 404 and the FTP server applies its small-file fault. The result then
        // depends only on the announced date and on the mode.
        vendorServer().setHttpFault("404", "/sv/" + name);
        vendorServer().setFtpFault("small-file");
        auto window = open(c.update ? u"sv"_s : QString());
        // "SV" picks the update page's widgets: pnErreur becomes pnErreurSV, btSuiteManuelle
        // becomes btSuiteManuelleSV.
        const QString suffix = c.update ? u"SV"_s : QString();
        if (c.update)
            vex::test::messages().expect(MessageAnswer::Ok, u"Impossible de télécharger depuis "_s);
        vex::test::click(window.get(), c.update ? u"btInstallSV"_s : u"btInstallComplete"_s);
        EXPECT_TRUE(visible(window.get(), u"pnErreur"_s + suffix));
        // An empty detail means the date sentence. For a date 10 days on this reads "Le fichier
        // n'est pas encore disponible. Sortie prévue le " plus the date and a full stop. The
        // update row with a date to come asks to retry instead, and a passed date gives the
        // automatic-download failure.
        EXPECT_EQ(text(window.get(), u"lbDetailErreur"_s + suffix),
            c.detail.isEmpty() ? notYet + u"Sortie prévue le "_s + announced + u'.' : c.detail);
        EXPECT_EQ(visible(window.get(), u"btSuiteManuelle"_s + suffix), c.invitation);
        EXPECT_FALSE(window->finDemandee());
        if (c.update) {
            // Only a failed transfer names the interactive package for the manual procedure.
            EXPECT_EQ(text(window.get(), u"lbNomFichierDLSV"_s),
                c.invitation ? u"chr14sv.exe"_s : u"silentchr14sv.exe"_s);
        }
    }
}

// With the signing public key cleared, the click stops before any transfer: the detail names the
// missing key, the manual procedure is offered, neither server is contacted and nothing runs.
TEST_F(DownloadPages, WithoutASigningKeyNothingIsDownloaded)
{
    vendorServer().publish("instchr14.exe", script());
    vex::vexinstall::Settings settings = serverSettings();
    settings.signingPublicKey.clear();
    auto window = open({}, settings);
    vex::test::click(window.get(), u"btInstallComplete"_s);
    EXPECT_EQ(text(window.get(), u"lbDetailErreur"_s), QString::fromUtf16(kCleSignatureAbsente));
    EXPECT_TRUE(visible(window.get(), u"btSuiteManuelle"_s));
    EXPECT_EQ(vendorServer().counter("http /sv/instchr14.exe"), 0);
    EXPECT_EQ(vendorServer().counter("ftp connections"), 0);
    EXPECT_FALSE(ran());
}

TEST_F(DownloadPages, NoSecondDownloadAndClosingStopsTheTransfer)
{
    // A 5,000,000-byte package whose HTTP transfer stalls for 30 seconds after 200,000 bytes, so
    // the download is still running when the timer fires.
    vendorServer().publishOfSize("instchr14.exe", 5'000'000);
    vendorServer().setHttpFault(
        "stall", "/sv/instchr14.exe", { { "after", "200000" }, { "seconds", "30" } });
    auto window = open({});
    window->show();
    QElapsedTimer sinceClose;
    // Fires 400 ms in, while the direct call below is still inside the download. The timer can
    // only run because that call keeps processing events.
    QTimer::singleShot(400, window.get(), [&] {
        // While the transfer runs: another click, F5 and F4 do nothing.
        QMetaObject::invokeMethod(window.get(), "btInstallCompleteClick", Qt::DirectConnection);
        QTest::keyClick(window.get(), Qt::Key_F5);
        QTest::keyClick(window.get(), Qt::Key_F4);
        sinceClose.start();
        window->close();
    });
    // A direct call, so it returns only when the download has ended. That must happen soon after
    // the close, long before the 30-second stall is over.
    QMetaObject::invokeMethod(window.get(), "btInstallCompleteClick", Qt::DirectConnection);
    // Valid only if the timer ran while the transfer was still going on.
    ASSERT_TRUE(sinceClose.isValid());
    EXPECT_LT(sinceClose.elapsed(), 1000);
    // One HTTP request: neither the second click nor F5 started another download, and the close
    // did not lead to the FTP fallback.
    EXPECT_EQ(vendorServer().counter("http /sv/instchr14.exe"), 1);
    EXPECT_EQ(vendorServer().counter("ftp connections"), 0);
    // The interrupted transfer leaves nothing at the package's name. F4 during the transfer placed
    // no shortcut.
    EXPECT_FALSE(QFileInfo::exists(window->centre().FFichierINSTALL_LOCAL));
    EXPECT_FALSE(std::filesystem::exists(vex::test::root() / "Desktop" / "Chronalis 14.0.LNK"));
}

TEST_F(DownloadPages, WindowIsOnScreenDuringTheStartUpQuery)
{
    // The version query stalls for one second, and open() waits through it. The timer at 300 ms
    // falls inside that wait.
    vendorServer().setVersionFault("*", "stall", { { "after", "0" }, { "seconds", "1" } });
    bool shown = false;
    // Looks among the top-level widgets for a main window that is already visible, that is, shown
    // before the query has answered.
    QTimer::singleShot(300, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown = shown || (qobject_cast<TfmPrincipale*>(widget) && widget->isVisible());
    });
    auto window = open({});
    EXPECT_TRUE(shown);
}

// "cd" mode: the package is already in the product folder and has no signature beside it. After
// the user accepts, it runs during the window's construction, with no download.
TEST_F(DownloadPages, CdInstallsThePackageAlreadyPresent)
{
    const QString folder = productFolder();
    QFile package(folder + u"instchr14.exe"_s);
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write(QByteArray::fromStdString(script()));
    package.close();
    vex::test::messages().expect(MessageAnswer::Yes, u"n'est pas accompagné de sa signature"_s);
    vex::test::messages().expect(
        MessageAnswer::Ok, u"Félicitations ! L'installation est à présent terminée."_s);
    // The product folder already holds the package: the window is made on it.
    TfmPrincipale window(u"cd"_s, folder, serverSettings(), vex::platform::current());
    // ran() is checked right after the constructor, so the installation took place inside it.
    EXPECT_TRUE(ran());
    EXPECT_TRUE(window.finDemandee());
    // Its label blinks the success text from now on.
    EXPECT_TRUE(window.centre().blInstallationTerminee);
    EXPECT_EQ(vendorServer().counter("http /sv/instchr14.exe"), 0);
}

TEST_F(DownloadPages, AfterTheDescriptorErrorNothingRuns)
{
    // A product descriptor that makes the window report an error naming _logver.lic and end.
    const QByteArray descriptor = "1;8;14;CHR;Chronalis;\r\n";
    const QString folder = productFolder(descriptor);
    // A separate centre on the same folder, used only to learn where the window will look for the
    // full package, so the package can be put exactly there.
    DownloadCentre probe(folder, serverSettings(), vex::platform::current());
    probe.LireProduit();
    probe.ChoisirPaquetComplet();
    QFile package(probe.FFichierINSTALL_LOCAL);
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write(QByteArray::fromStdString(script()));
    package.close();
    vex::test::messages().expect(MessageAnswer::Ok, u"_logver.lic"_s);
    TfmPrincipale window(u"cd"_s, folder, serverSettings(), vex::platform::current());
    EXPECT_TRUE(window.finDemandee());
    // F5 after the error must not start the package that is present.
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_FALSE(ran());
}

TEST_F(DownloadPages, F4PlacesTheShortcut)
{
    auto window = open(u"choix"_s);
    window->show();
    // The key goes to btEtape1 on the choice page, and the shortcut appears on the desktop under
    // the test root.
    QTest::keyClick(find<QWidget>(window.get(), u"btEtape1"_s), Qt::Key_F4);
    EXPECT_TRUE(std::filesystem::exists(vex::test::root() / "Desktop" / "Chronalis 14.0.LNK"));
}

TEST_F(DownloadPages, Screenshots)
{
    // The same faults as the not-yet-published cases, so page 1 shows its warning panel for the
    // screenshot.
    vendorServer().publishOfSize("instchr14.exe", 100'000);
    vendorServer().setHttpFault("404", "/sv/instchr14.exe");
    vendorServer().setFtpFault("small-file");
    auto window = open({}, serverSettings(), "15;8;14.0;CHRR;Chronalis R\xC3\xA9seau;\r\n");
    window->show();
    vex::test::click(window.get(), u"btInstallComplete"_s);
    QApplication::processEvents();
    const QString folder = QString::fromLatin1(vex::test::kBinaryDir) + u"/screenshots/"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(
        vex::test::saveScreenshot(window.get(), folder + u"vexinstall-page1-warning.png"_s));

    // Changed after the first window has its panel, so the second window's update attempt fails on
    // the FTP log-in as in the update test.
    vendorServer().setFtpFault("wrong-password");
    auto update = open(u"sv"_s, serverSettings(), "15;8;14.0;CHRR;Chronalis R\xC3\xA9seau;\r\n");
    update->show();
    vex::test::messages().expect(MessageAnswer::Ok, u"Impossible de télécharger depuis "_s);
    vex::test::click(update.get(), u"btInstallSV"_s);
    QApplication::processEvents();
    EXPECT_TRUE(
        vex::test::saveScreenshot(update.get(), folder + u"vexinstall-page2-warning.png"_s));

    // The manual procedures, and the update procedure as printed (kept as a PDF: no printer).
    vex::test::clipboard().expect();
    // F9 on the first window, and the manual button on the second, each open a manual procedure.
    // Each expects a clipboard write first.
    QTest::keyClick(window.get(), Qt::Key_F9);
    QApplication::processEvents();
    EXPECT_TRUE(vex::test::saveScreenshot(window.get(), folder + u"vexinstall-page3-manual.png"_s));
    vex::test::clipboard().expect();
    vex::test::click(update.get(), u"btSuiteManuelleSV"_s);
    QApplication::processEvents();
    EXPECT_TRUE(vex::test::saveScreenshot(update.get(), folder + u"vexinstall-page4-manual.png"_s));
    // With no default printer, printing asks whether to save a PDF instead. The answer is Yes,
    // then the file dialog receives the path, then the confirmation is acknowledged.
    vex::test::printer().removeDefaultPrinter();
    const QString pdf = folder + u"vexinstall-printed-procedure.pdf"_s;
    // Removed first, so a PDF left by an earlier run cannot stand in for one this run failed to
    // write.
    QFile::remove(pdf);
    vex::test::messages().expect(MessageAnswer::Yes, u"Aucune imprimante"_s);
    vex::test::fileDialog().expect(pdf);
    vex::test::messages().expect(MessageAnswer::Ok, u"enregistrée"_s);
    QMetaObject::invokeMethod(update.get(), "lbImprimerSvClick", Qt::DirectConnection);
    // pdftoppm renders only the first page (-singlefile) as a PNG at 60 dpi. Exit code 0 needs
    // both the tool and a readable PDF.
    EXPECT_EQ(QProcess::execute(u"pdftoppm"_s,
                  { u"-png"_s, u"-r"_s, u"60"_s, u"-singlefile"_s, pdf,
                      folder + u"vexinstall-printed-procedure"_s }),
        0);
}

TEST(DownloadPage, BarHoldsSizesBeyondTwoGigabytes)
{
    DownloadPage page(DownloadPage::fullPackage());
    // 5,000,000,000 does not fit the bar's int range. Half of it must still show as half of the
    // bar, and the full size as the bar's maximum.
    page.maximum(5'000'000'000);
    page.position(2'500'000'000);
    EXPECT_NEAR(page.bar->value() / static_cast<double>(page.bar->maximum()), 0.5, 0.001);
    page.position(5'000'000'000);
    EXPECT_EQ(page.bar->value(), page.bar->maximum());
    // A maximum that fits an int: the bar then holds the byte position itself, 3,500,000.
    page.maximum(10'000'000);
    page.position(3'500'000);
    EXPECT_EQ(page.bar->value(), 3'500'000);
}

} // namespace
