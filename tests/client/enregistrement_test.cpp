/*
 * Drives the installation wizard client::TfmEnregistrement as a user would and checks what it
 * shows and leaves on disk. Each test builds the window on an installation folder, shows it, and
 * reaches its parts by object name: the pgInstall pages, the btSuivant, btPrecedent and btAnnuler
 * buttons, labels, the pnDefil marker and the tmProgress timer. Message boxes are queued with
 * messages().expect before the action that opens them. One click on btSuivant runs the whole
 * install and lands on the last page, a second closes the window, and statutSortie gives the exit
 * status each path ends with.
 */
#include "client/ui/enregistrement.h"
#include "client_fixture.h"
#include "widgets.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

// The window is shown because visibility, focus and closing checks depend on it; failed
// identification is reported but the window is still returned.
std::unique_ptr<client::TfmEnregistrement> shownWindow(const std::string& descriptor)
{
    fs::path folder = installationFolder(descriptor);
    auto window = std::make_unique<client::TfmEnregistrement>(withSeparator(folder));
    EXPECT_TRUE(window->identifie());
    window->show();
    return window;
}

// Gives an empty string for a missing label, so the comparison fails instead of dereferencing
// null.
QString text(QWidget* window, const QString& name)
{
    auto* label = find<QLabel>(window, name);
    return label != nullptr ? label->text() : QString();
}

// A snapshot of the three buttons; the defaulted equality lets one EXPECT_EQ compare all four
// fields, and operator<< prints them on failure as the text followed by three 0/1 digits.
struct Buttons {
    QString suivant;
    bool suivantEnabled;
    bool precedentEnabled;
    bool annulerEnabled;
    bool operator==(const Buttons&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Buttons& b)
{
    return out << b.suivant.toStdString() << ' ' << b.suivantEnabled << b.precedentEnabled
               << b.annulerEnabled;
}

// Dereferences each found button directly, so all three must exist.
Buttons buttons(QWidget* window)
{
    return { find<QPushButton>(window, u"btSuivant"_s)->text(),
        find<QPushButton>(window, u"btSuivant"_s)->isEnabled(),
        find<QPushButton>(window, u"btPrecedent"_s)->isEnabled(),
        find<QPushButton>(window, u"btAnnuler"_s)->isEnabled() };
}

// The page the tests expect is 1 during the install run and 2 once it is done.
int page(QWidget* window)
{
    return find<QTabWidget>(window, u"pgInstall"_s)->currentIndex();
}

// Without a descriptor the constructor alone shows one Ok warning; identifie is false and the exit
// status is SourceAbsent, with no need to show the window.
TEST(TfmEnregistrement, WithoutDescriptorWarnsAndDoesNotStart)
{
    fs::path folder = installationFolder(std::nullopt);
    messages().expect(ui::MessageAnswer::Ok,
        u"Fichier de configuration réseau non trouvé. Impossible de poursuivre..."_s);
    client::TfmEnregistrement window(withSeparator(folder));
    EXPECT_FALSE(window.identifie());
    EXPECT_EQ(window.statutSortie(), ExitStatus::SourceAbsent);
    ASSERT_EQ(messages().shown().size(), 1U);
    EXPECT_EQ(messages().shown()[0].icon, ui::MessageIcon::Warning);
}

TEST(TfmEnregistrement, TextsNameTheProduct)
{
    struct Case {
        const char* line;
        QString name;
        QString caption;
    } cases[] = {
        { "01;8;14.0;CHRR;Chronalis;", u"Chronalis"_s, u"Chronalis - Assistant installation"_s },
        { "21;8;14.0;CHRC;Chronalis Consult;", u"Chronalis Consult"_s,
            u"Chronalis Consult - Assistant installation client réseau"_s },
        { "15;8;14.0;CHRR;Chronalis Réseau;", u"Chronalis Réseau"_s,
            u"Chronalis Réseau - Assistant installation client réseau"_s },
        { "", u"???"_s, u"??? - Assistant installation client réseau"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto window = shownWindow(c.line);
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(text(window.get(), u"lbBienvenue"_s), u"Bienvenue dans l'installation de"_s);
        EXPECT_EQ(text(window.get(), u"lbNomLogiciel"_s), c.name + u'.');
        EXPECT_EQ(text(window.get(), u"lbAssistProduit"_s),
            u"Cet assistant va installer "_s + c.name + u" sur votre"_s);
        EXPECT_EQ(text(window.get(), u"lbInstLog"_s), u"Installation de "_s + c.name + u'.');
        EXPECT_EQ(text(window.get(), u"lbFin"_s), u"L'installation de "_s);
        EXPECT_EQ(text(window.get(), u"lbFinInstall"_s), c.name + u" est terminée."_s);
        // The window goes first, then the folder, so the next case writes a fresh descriptor in
        // the same place.
        window.reset();
        fs::remove_all(root() / "srv/Chronalis");
    }
}

// Fixed 504 by 371 frame without close, system menu or minimise/maximise; Escape and close() both
// leave it visible, so only its buttons end it.
TEST(TfmEnregistrement, FixedFrameLeftOnlyThroughItsButtons)
{
    auto window = shownWindow("01;8;14.0;CHRR;Chronalis;");
    EXPECT_EQ(window->size(), QSize(504, 371));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(find<QPushButton>(window.get(), u"btPrecedent"_s)->text(), u"<  &Précédent"_s);
    EXPECT_EQ(find<QPushButton>(window.get(), u"btAnnuler"_s)->text(), u"&Annuler"_s);
}

TEST(TfmEnregistrement, ButtonRuleFollowsThePage)
{
    auto window = shownWindow("01;8;14.0;CHRR;Chronalis;");
    // The designed state until the rule first runs.
    EXPECT_EQ(buttons(window.get()), (Buttons { u"&Installer >"_s, true, false, true }));
    // Indexed by page: each row is the state MajBoutons gives that page.
    const Buttons table[] = {
        { u"&Installer"_s, true, false, true },
        { u"&Installer"_s, false, true, true },
        { u"&Terminer"_s, true, false, false },
    };
    auto* suivant = find<QPushButton>(window.get(), u"btSuivant"_s);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        // Elsewhere first, so that only the rule can give it to "Terminer".
        find<QPushButton>(window.get(), u"btAnnuler"_s)->setFocus();
        find<QTabWidget>(window.get(), u"pgInstall"_s)->setCurrentIndex(index);
        window->MajBoutons();
        EXPECT_EQ(buttons(window.get()), table[index]);
        // The window's focus, which the offscreen platform keeps even when it is not active.
        if (index == 2) {
            EXPECT_EQ(window->focusWidget(), suivant);
        }
        if (index == 1) {
            // On page 1 outside a run, btPrecedent is enabled yet clicking it leaves the page and
            // the buttons as they were.
            click(window.get(), u"btPrecedent"_s);
            EXPECT_EQ(page(window.get()), 1);
            EXPECT_EQ(buttons(window.get()), table[1]);
        }
    }
}

TEST(TfmEnregistrement, PageChangedThroughTheTabsTakesItsButtons)
{
    auto window = shownWindow("01;8;14.0;CHRR;Chronalis;");
    // The tabs are out of the user's reach; shown here to change the page as a user would.
    auto* tabs = find<QTabWidget>(window.get(), u"pgInstall"_s)->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    tabs->show();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    // The new buttons are polled for rather than assumed to be there right after the click.
    EXPECT_TRUE(waitUntil([&] { return buttons(window.get()).suivant == u"&Terminer"_s; }));
    EXPECT_EQ(page(window.get()), 2);
    EXPECT_EQ(buttons(window.get()), (Buttons { u"&Terminer"_s, true, false, false }));
}

// The first click runs the install to its end before returning: page 2, marker visible, bar at 0,
// last step text, library copied, shortcut made, timer stopped. The second click, now "Terminer",
// accepts the dialog with Success.
TEST(TfmEnregistrement, InstallRunsToTheEndPageAndTerminerCloses)
{
    auto window = shownWindow("01;8;14.0;CHRR;Chronalis;");
    writeFile(root() / "srv/Chronalis/dll/a.dll", "a");
    click(window.get(), u"btSuivant"_s);
    EXPECT_EQ(page(window.get()), 2);
    EXPECT_EQ(buttons(window.get()), (Buttons { u"&Terminer"_s, true, false, false }));
    EXPECT_FALSE(find<QWidget>(window.get(), u"pnDefil"_s)->isHidden());
    EXPECT_EQ(find<QProgressBar>(window.get(), u"pgbInstall"_s)->value(), 0);
    EXPECT_EQ(text(window.get(), u"lbAvancInstall"_s), u"Finalisation de l'installation"_s);
    EXPECT_EQ(readFile(systemFolder() / "a.dll"), "a");
    EXPECT_TRUE(fs::exists(desktopFolder() / "Chronalis 14.0.LNK"));
    EXPECT_FALSE(find<QTimer>(window.get(), u"tmProgress"_s)->isActive());

    EXPECT_TRUE(find<QLabel>(window.get(), u"lbAucunProgramme"_s)->isHidden());

    click(window.get(), u"btSuivant"_s);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(window->statutSortie(), ExitStatus::Success);
}

TEST(TfmEnregistrement, LibrariesNotCopiedEndWithTheirStatus)
{
    auto window = shownWindow("01;8;14.0;CHRR;Chronalis;");
    writeFile(root() / "srv/Chronalis/dll/a.dll", "a");
    // With no system folder the copy fails, so the dll error message is expected and the run still
    // ends on the last page.
    fs::remove_all(systemFolder());
    messages().expect(ui::MessageAnswer::Ok,
        u"Une erreur est survenue pendant la copie des fichiers dll sur votre système"_s);
    click(window.get(), u"btSuivant"_s);
    click(window.get(), u"btSuivant"_s);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->statutSortie(), ExitStatus::Failed);
}

// Code 15 gets its own shortcut name and end text.
TEST(TfmEnregistrement, NetworkEditionGetsItsShortcut)
{
    auto window = shownWindow("15;8;14.0;CHRR;Chronalis Réseau;");
    click(window.get(), u"btSuivant"_s);
    EXPECT_TRUE(fs::exists(desktopFolder() / "Chronalis Réseau 14.0.LNK"));
    EXPECT_EQ(text(window.get(), u"lbFinInstall"_s), u"Chronalis Réseau est terminée."_s);
    click(window.get(), u"btSuivant"_s);
    EXPECT_EQ(window->statutSortie(), ExitStatus::Success);
}

// Code 12 has no client row: the run warns with kAucunProgrammePoste and shows it in
// lbAucunProgramme, copies the libraries, makes no shortcut and ends with NothingToDeploy.
TEST(TfmEnregistrement, FolderWithoutAWorkstationProgramSaysSoAndEndsNonZero)
{
    auto window = shownWindow("12;8;3.0;PLF;Planifia;");
    writeFile(root() / "srv/Chronalis/dll/a.dll", "a");
    messages().expect(ui::MessageAnswer::Ok, QString::fromUtf16(client::kAucunProgrammePoste));
    click(window.get(), u"btSuivant"_s);
    EXPECT_EQ(page(window.get()), 2);
    EXPECT_EQ(messages().shown().back().icon, ui::MessageIcon::Warning);
    auto* label = find<QLabel>(window.get(), u"lbAucunProgramme"_s);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), QString::fromUtf16(client::kAucunProgrammePoste));
    // The placeholders stay, the libraries are copied, no shortcut points at nothing.
    EXPECT_EQ(text(window.get(), u"lbFinInstall"_s), u"??? est terminée."_s);
    EXPECT_EQ(readFile(systemFolder() / "a.dll"), "a");
    EXPECT_TRUE(fs::is_empty(desktopFolder()));
    click(window.get(), u"btSuivant"_s);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->statutSortie(), ExitStatus::NothingToDeploy);
}

// The single-shot timer fires while the click below is still inside the run. There btSuivant is
// disabled, btPrecedent has no effect and a confirmed cancel leaves the window open; the run
// finishes every step and only then closes with Cancelled.
TEST(TfmEnregistrement, DuringTheRunCancellingWaitsForItsEnd)
{
    auto window = shownWindow("02;8;14.0;DIV;Divisa;");
    writeFile(root() / "srv/Chronalis/dll/a.dll", "a");
    bool sawRun = false;
    // Runs at the first pumping inside the run, as a user's clicks would.
    QTimer::singleShot(0, window.get(), [&] {
        sawRun = true;
        EXPECT_EQ(page(window.get()), 1);
        EXPECT_EQ(buttons(window.get()), (Buttons { u"&Installer"_s, false, true, true }));
        click(window.get(), u"btPrecedent"_s);
        EXPECT_EQ(page(window.get()), 1);
        messages().expect(ui::MessageAnswer::Yes,
            u"Souhaitez-vous vraiment annuler l'installation de Divisa ?"_s);
        click(window.get(), u"btAnnuler"_s);
        EXPECT_TRUE(window->isVisible());
    });
    click(window.get(), u"btSuivant"_s);
    EXPECT_TRUE(sawRun);
    // The run finished every step, then the window closed.
    EXPECT_EQ(readFile(systemFolder() / "a.dll"), "a");
    EXPECT_TRUE(fs::exists(desktopFolder() / "Divisa 14.0.LNK"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->statutSortie(), ExitStatus::Cancelled);
}

TEST(TfmEnregistrement, CancelAsksFirst)
{
    auto window = shownWindow("99;1;2.0;X;Y;");
    messages().expect(
        ui::MessageAnswer::No, u"Souhaitez-vous vraiment annuler l'installation de ??? ?"_s);
    click(window.get(), u"btAnnuler"_s);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messages().shown().back().icon, ui::MessageIcon::Warning);
    EXPECT_EQ(messages().shown().back().buttons, ui::MessageButtons::YesNo);
    messages().expect(ui::MessageAnswer::Yes);
    click(window.get(), u"btAnnuler"_s);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(fs::is_empty(desktopFolder()));
    EXPECT_EQ(window->statutSortie(), ExitStatus::Cancelled);
}

// Starts at x 56 with a 17 ms timer; each FaireDefiler moves the marker one pixel, so 442 - 56 =
// 386 calls bring it to 442 and the next one sends it back to 56.
TEST(TfmEnregistrement, MarkerStepsOverTheBar)
{
    auto window = shownWindow("01;8;14.0;CHRR;Chronalis;");
    auto* marker = find<QWidget>(window.get(), u"pnDefil"_s);
    EXPECT_EQ(marker->geometry(), QRect(56, 48, 25, 14));
    EXPECT_EQ(find<QTimer>(window.get(), u"tmProgress"_s)->interval(), 17);
    for (int step = 0; step < 442 - 56; ++step)
        window->FaireDefiler();
    EXPECT_EQ(marker->x(), 442);
    window->FaireDefiler();
    EXPECT_EQ(marker->x(), 56);
}

} // namespace
} // namespace vex::test
