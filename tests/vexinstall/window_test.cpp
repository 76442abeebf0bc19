// The download centre's window: start-up, command line, welcome page, function keys, blink.
#include "fixture_paths.h"
#include "platform/platform.h"
#include "vexinstall/ui/Principale.h"
#include "vexinstall_fixture.h"
#include "widgets.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::find;
using vex::test::vendorServer;

namespace {

// The version service's reply for every test: its version and date fill lbVersion and lbDate (and
// their SV twins), and its dateversion ends up in strDateVersion, as the first test checks.
const char* kVersionAnswer = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<reponse>"
                             "<version>14.0.2</version><date>12/06/2023</date>"
                             "<dateversion>15/06/2023</dateversion></reponse>";

// Window tests on a vendor server that is reset before each test; each window gets its own product
// folder, and building the window already runs the version query.
class Window : public vex::test::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // Set after ServerTest::SetUp, whose reset comes first, so the answer is in place before
        // any window is built.
        vendorServer().setVersionAnswer("*", kVersionAnswer);
    }

    // Makes a new product folder holding descriptor on each call; unlike a window opened through
    // the shared fixture, its one-second waits keep their full length.
    std::unique_ptr<TfmPrincipale> open(
        const QString& parameter, const QByteArray& descriptor = "1;8;14.0;CHR;Chronalis;\r\n")
    {
        return std::make_unique<TfmPrincipale>(
            parameter, productFolder(descriptor), serverSettings(), vex::platform::current());
    }

    static int page(TfmPrincipale& window)
    {
        return find<QStackedWidget>(&window, u"pgEtapes"_s)->currentIndex();
    }
    static QString text(TfmPrincipale& window, const QString& name)
    {
        return find<QLabel>(&window, name)->text();
    }
    // Requests the server saw for the version service: one per window construction, plus one for
    // each press of btEtape1.
    int versionQueries() { return vendorServer().counter("http /services/rq308_2009.asp"); }
};

TEST_F(Window, WithoutParameterOpensTheFullPackagePageAfterTheQuery)
{
    auto window = open({});
    // finDemandee stays false when the descriptor was read without error; the
    // unreadable-descriptor test below shows the other case.
    EXPECT_FALSE(window->finDemandee());
    EXPECT_EQ(page(*window), TfmPrincipale::PageComplete);
    EXPECT_EQ(versionQueries(), 1);
    EXPECT_TRUE(find<QRadioButton>(window.get(), u"rbLogicielComplet"_s)->isChecked());
    EXPECT_FALSE(find<QRadioButton>(window.get(), u"rbSousVersion"_s)->isEnabled());
    EXPECT_EQ(text(*window, u"lbVersion"_s), u"14.0.2"_s);
    EXPECT_EQ(text(*window, u"lbDate"_s), u"12/06/2023"_s);
    EXPECT_EQ(text(*window, u"pnTitreDL_complete"_s), u"Chronalis - version 14.0"_s);
    // The package name follows from the descriptor: the full package here, silentchr14sv.exe with
    // the update parameter below.
    EXPECT_EQ(window->centre().FFichierDL, u"instchr14.exe"_s);
    EXPECT_EQ(window->centre().strDateVersion, u"15/06/2023"_s);
    EXPECT_EQ(window->centre().strNomExeFinal, u"chrw.exe"_s);
    EXPECT_FALSE(window->centre().blInstallationDepuisCD);
    EXPECT_EQ(window->windowTitle(), u"Centre de téléchargement"_s);
}

TEST_F(Window, UpdateParameterOpensTheUpdatePage)
{
    auto window = open(u"sv"_s);
    EXPECT_EQ(page(*window), TfmPrincipale::PageMiseAJour);
    EXPECT_FALSE(find<QRadioButton>(window.get(), u"rbLogicielComplet"_s)->isEnabled());
    EXPECT_TRUE(find<QRadioButton>(window.get(), u"rbSousVersion"_s)->isChecked());
    EXPECT_EQ(text(*window, u"lbVersionSV"_s), u"14.0.2"_s);
    EXPECT_EQ(text(*window, u"lbDateSV"_s), u"12/06/2023"_s);
    EXPECT_EQ(window->centre().FFichierDL, u"silentchr14sv.exe"_s);
    // The update lands in the program folder under the downloaded file's name.
    EXPECT_EQ(window->centre().FFichierINSTALL_LOCAL,
        window->centre().programFolder() + u"silentchr14sv.exe"_s);
}

TEST_F(Window, CdParameterMarksTheInstallationFromTheMedia)
{
    auto window = open(u"cd"_s);
    EXPECT_EQ(page(*window), TfmPrincipale::PageComplete);
    EXPECT_TRUE(window->centre().blInstallationDepuisCD);
}

// Parameters match case-sensitively: "SV" is not "sv", so no page is chosen and both options stay
// open with the full package checked.
TEST_F(Window, UpperCaseParameterStaysOnTheWelcomePage)
{
    auto window = open(u"SV"_s);
    EXPECT_EQ(page(*window), TfmPrincipale::PageAccueil);
    EXPECT_TRUE(find<QRadioButton>(window.get(), u"rbLogicielComplet"_s)->isEnabled());
    EXPECT_TRUE(find<QRadioButton>(window.get(), u"rbSousVersion"_s)->isEnabled());
    EXPECT_TRUE(find<QRadioButton>(window.get(), u"rbLogicielComplet"_s)->isChecked());
    EXPECT_EQ(text(*window, u"pnTitreLogiciel"_s), u"Chronalis - version 14.0"_s);
    EXPECT_EQ(versionQueries(), 1);
}

TEST_F(Window, StartRunsTheQueryAgainAndOpensTheChosenPage)
{
    auto window = open(u"choix"_s);
    window->show();
    EXPECT_EQ(page(*window), TfmPrincipale::PageAccueil);
    find<QRadioButton>(window.get(), u"rbSousVersion"_s)->setChecked(true);
    // Starting from the welcome page queries the version service again, so the count reaches two,
    // and leaves the update page's progress empty and its error hidden.
    vex::test::click(window.get(), u"btEtape1"_s);
    EXPECT_EQ(versionQueries(), 2);
    EXPECT_EQ(page(*window), TfmPrincipale::PageMiseAJour);
    EXPECT_EQ(text(*window, u"lbProgressionSV"_s), QString());
    EXPECT_FALSE(find<QWidget>(window.get(), u"pnErreurSV"_s)->isVisible());
}

TEST_F(Window, UnreadableDescriptorEndsTheProgramAfterTheStartUp)
{
    // Scripted before the window is built, since the constructor shows the message while it reads
    // the descriptor.
    vex::test::currentSeams().messages.expect(vex::ui::MessageAnswer::Ok,
        u"Impossible de lire les informations dans le fichier \"_logver.lic\" :\n"_s);
    // Differs from the default descriptor in its version field and its missing line end; the title
    // then keeps its placeholder and no update address is filled.
    auto window = open({}, "1;8;14;CHR;Chronalis;");
    // The failure is reported through finDemandee, not by the constructor stopping.
    EXPECT_TRUE(window->finDemandee());
    EXPECT_EQ(vex::test::currentSeams().messages.shown().at(0).icon, vex::ui::MessageIcon::Error);
    // The remaining steps still ran with what was read.
    EXPECT_EQ(versionQueries(), 1);
    EXPECT_EQ(page(*window), TfmPrincipale::PageComplete);
    EXPECT_EQ(text(*window, u"pnTitreLogiciel"_s),
        u"Bienvenue dans le programme d'installation du logiciel XXXXXXXXX"_s);
    EXPECT_TRUE(text(*window, u"lbAdresseDLSV"_s).isEmpty());
}

TEST_F(Window, UnreachableServerShowsThePlaceholders)
{
    // Built directly rather than through open, which only takes the reachable server's settings;
    // the failed query leaves kAucuneInformation in both labels.
    auto window = std::make_unique<TfmPrincipale>(
        QString(), productFolder(), unreachableSettings(), vex::platform::current());
    EXPECT_EQ(text(*window, u"lbVersion"_s), QString::fromUtf16(kAucuneInformation));
    EXPECT_EQ(text(*window, u"lbDate"_s), QString::fromUtf16(kAucuneInformation));
}

TEST_F(Window, F10ShowsTheTechnicalInformation)
{
    auto window = open(u"choix"_s);
    window->show();
    vex::test::currentSeams().messages.expect(vex::ui::MessageAnswer::Ok,
        u">>Informations techniques de version\n\nNom du logiciel : Chronalis\n"_s);
    // From any control of the window.
    QTest::keyClick(find<QWidget>(window.get(), u"btEtape1"_s), Qt::Key_F10);
    ASSERT_EQ(vex::test::currentSeams().messages.shown().size(), 1u);
    EXPECT_EQ(
        vex::test::currentSeams().messages.shown().at(0).icon, vex::ui::MessageIcon::Information);
}

TEST_F(Window, FormKeysActOnceAndOtherKeysPassOn)
{
    auto window = open(u"choix"_s);
    window->show();
    // Counts the key presses that travel up from the focused control to the window itself.
    struct Counter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Counts every key press the window receives and returns false, so watching consumes
            // nothing and the press goes on as usual.
            presses += event->type() == QEvent::KeyPress ? 1 : 0;
            return false;
        }
    } counter;
    window->installEventFilter(&counter);
    QWidget* button = find<QWidget>(window.get(), u"btEtape1"_s);
    // F8 copies the browser address, tells and opens it; F9 copies it and opens page 3.
    vex::test::clipboard().expect();
    vex::test::currentSeams().messages.expect(vex::ui::MessageAnswer::Ok);
    vex::test::shell().expect();
    vex::test::clipboard().expect();
    // The four keys the form handles are stopped on the way, so none reaches the window's filter;
    // F3, which it does not handle, travels up once.
    for (Qt::Key key : { Qt::Key_F4, Qt::Key_F5, Qt::Key_F8, Qt::Key_F9 })
        QTest::keyClick(button, key);
    EXPECT_EQ(counter.presses, 0);
    QTest::keyClick(button, Qt::Key_F3);
    EXPECT_EQ(counter.presses, 1);
}

TEST_F(Window, TimerBlinksThePrintLinkAndTheSuccessTexts)
{
    auto window = open(u"choix"_s);
    // The blink timer ticks every 900 ms from construction; the test calls its slot directly
    // instead of waiting, so each call is one tick.
    auto* timer = window->findChild<QTimer*>(u"Timer1"_s);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 900);
    EXPECT_TRUE(timer->isActive());
    const QString print = text(*window, u"lbImprimerProcedureSV"_s);
    // DirectConnection runs Timer1Timer at once in this thread, so its effect can be checked on
    // the next line.
    QMetaObject::invokeMethod(window.get(), "Timer1Timer", Qt::DirectConnection);
    // Each tick flips the print link between empty and its text: empty after one tick, back after
    // two.
    EXPECT_TRUE(text(*window, u"lbImprimerProcedureSV"_s).isEmpty());
    EXPECT_TRUE(text(*window, u"lbProgression"_s).isEmpty()); // nothing installed yet
    QMetaObject::invokeMethod(window.get(), "Timer1Timer", Qt::DirectConnection);
    EXPECT_EQ(text(*window, u"lbImprimerProcedureSV"_s), print);
    EXPECT_EQ(print, u" Imprimer la procédure "_s);

    // Once blInstallationTerminee is set, the success text takes part in the blink on both pages:
    // shown on this tick, cleared on the next.
    window->centre().blInstallationTerminee = true;
    QMetaObject::invokeMethod(window.get(), "Timer1Timer", Qt::DirectConnection);
    EXPECT_EQ(text(*window, u"lbProgression"_s),
        u"Installation réussie ! Vous pouvez fermer cette fenêtre."_s);
    EXPECT_EQ(text(*window, u"lbProgressionSV"_s),
        u"Installation réussie ! Vous pouvez fermer cette fenêtre."_s);
    QMetaObject::invokeMethod(window.get(), "Timer1Timer", Qt::DirectConnection);
    EXPECT_TRUE(text(*window, u"lbProgression"_s).isEmpty());
}

TEST_F(Window, ProgressLabelClosesTheWindowOnlyAfterAnInstallation)
{
    auto window = open({});
    window->show();
    auto* label = find<QLabel>(window.get(), u"lbProgression"_s);
    // lbProgression holds no text before an installation, so it is given a size for the click to
    // land on.
    label->setMinimumSize(50, 16);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(window->isVisible());
    window->centre().blInstallationTerminee = true;
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Window, Screenshots)
{
    // A descriptor with values other than the default's, so the screenshots show the window with
    // another product name.
    auto window = open(u"choix"_s, "15;8;14.0;CHRR;Chronalis R\xC3\xA9seau;\r\n");
    window->show();
    // Written under the build folder; mkpath creates it when it is missing and succeeds when it is
    // already there.
    const QString folder = QString::fromLatin1(vex::test::kBinaryDir) + u"/screenshots/"_s;
    QDir().mkpath(folder);
    EXPECT_TRUE(vex::test::saveScreenshot(window.get(), folder + u"vexinstall-welcome.png"_s));
    vex::test::click(window.get(), u"btEtape1"_s);
    QApplication::processEvents(); // the new page's layout
    EXPECT_TRUE(vex::test::saveScreenshot(window.get(), folder + u"vexinstall-page1.png"_s));
}

} // namespace
