/*
 * Tests the installer's main window, TfmPrincipal, from the user's side. It covers the mode the
 * media folders select, the log made at start, the clickable install area, whole installations
 * through the registration wizard, the uninstall and details buttons, keys and placement. Each
 * test lays out its media before creating the window. Modal windows are answered from a timer by
 * modauxPendant while the click that opened them is still running. Message boxes and shell
 * launches are scripted beforehand and checked afterwards.
 */
#include "install/fenetres_support.h"
#include "install/mainwindow/principale.h"
#include "install/network/ui/uProxyConfig.h"
#include "install/wizard/Deploiement.h"
#include "install/wizard/ui/dlgLicence.h"
#include "install/wizard/ui/saisie_coordonnees.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

using install::TfmPrincipal;

class PrincipaleTest : public FenetresTest {
protected:
    // Media folders beside the program: installation mode.
    void dossiersMedia()
    {
        // Both folders must exist beside the program for the window to start in installation mode.
        fs::create_directories(media / "ishield");
        fs::create_directories(media / "commun");
    }

    // ImgInstallation is the widget that receives the install area's mouse events and cursor.
    QWidget* image(QWidget* fenetre) { return find<QWidget>(fenetre, u"ImgInstallation"_s); }
};

// Runs `action` and answers every modal window that opens meanwhile with `reponse`; returns
// the names of the windows that opened.
QStringList modauxPendant(
    const std::function<void()>& action,
    const std::function<void(QWidget*)>& reponse = [](QWidget* w) {
        // The default answer rejects dialogs and leaves any other modal widget alone.
        if (auto* dialogue = qobject_cast<QDialog*>(w))
            dialogue->done(QDialog::Rejected);
    })
{
    QStringList ouverts;
    // QPointer entries turn null when a window is deleted, so a new window at a reused address
    // still counts as new.
    QList<QPointer<QWidget>> vus;
    QTimer guet;
    // Polls every 5 ms; the timer fires from inside the modal loop that the action starts.
    guet.setInterval(5);
    // Each window is answered once; the answer itself pumps events, so it may come back here.
    QObject::connect(&guet, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || vus.contains(modal))
            return;
        vus << modal;
        ouverts << modal->objectName();
        reponse(modal);
    });
    guet.start();
    // The action blocks until its modal windows close, and the timer answers them meanwhile.
    action();
    guet.stop();
    return ouverts;
}

TEST_F(PrincipaleTest, TheMediaFoldersDecideTheMode)
{
    struct Cas {
        std::vector<const char*> dossiers;
        bool installation;
    };
    // Installation needs both folders, whatever their case. Either one alone, or none, gives
    // uninstallation.
    const std::vector<Cas> cas {
        { { "ishield", "commun" }, true },
        { { "ISHIELD", "Commun" }, true },
        { { "ishield" }, false },
        { { "commun" }, false },
        { {}, false },
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.dossiers.size());
        // Each case gets its own program folder, named after its index, so folders made by earlier
        // cases do not count.
        const fs::path programme = makeFolder("programme" + std::to_string(&c - cas.data()));
        for (const char* dossier : c.dossiers)
            fs::create_directories(programme / dossier);
        reinitialiserContexte(programme);
        TfmPrincipal fenetre;
        fenetre.show();
        EXPECT_EQ(install::TConfig::Get().IsInstallation(), c.installation);
        EXPECT_EQ(fenetre.width(), 731);
        EXPECT_EQ(find<QTabWidget>(&fenetre, u"pgLogiciels"_s)->currentWidget()->objectName(),
            c.installation ? u"tbsInstall"_s : u"tbsDesinstal"_s);
        EXPECT_EQ(find<QLabel>(&fenetre, u"lblVersion"_s)->text(), u"v. 2.4"_s);
        // The uninstall and details buttons are shown only in uninstallation mode.
        for (const QString& bouton : { u"btdesinstal"_s, u"btSupprCoord"_s })
            EXPECT_EQ(find<QPushButton>(&fenetre, bouton)->isVisible(), !c.installation);
        if (!c.installation) {
            EXPECT_EQ(find<QLabel>(&fenetre, u"lbLogiciel"_s)->text(),
                u"Désinstallation de chrwres.exe"_s);
        }
        // The start is logged in the program folder.
        EXPECT_NE(readFile(programme / "log.conf")
                      .find(("[InitialiseLogger] Démarrage de install.exe dans "
                          + programme.string() + "/")),
            std::string::npos);
    }
}

TEST_F(PrincipaleTest, ALogThatCannotBeMadeIsToldAndTheWindowOpensAllTheSame)
{
    dossiersMedia();
    fs::create_directories(media / "log.conf"); // a folder where the log file should be
    messages().expect(ui::MessageAnswer::Ok);
    TfmPrincipal fenetre;
    fenetre.show();
    // A log that cannot be made gives exactly one error message and no process logger, yet the
    // window still opens in installation mode.
    ASSERT_EQ(messages().shown().size(), 1U);
    EXPECT_EQ(messages().shown()[0].icon, ui::MessageIcon::Error);
    EXPECT_FALSE(messages().shown()[0].text.isEmpty());
    EXPECT_EQ(install::Logger(), nullptr);
    EXPECT_EQ(find<QTabWidget>(&fenetre, u"pgLogiciels"_s)->currentWidget()->objectName(),
        u"tbsInstall"_s);
}

TEST_F(PrincipaleTest, TheInstallAreaIncludesItsBoundsForEveryButton)
{
    dossiersMedia();
    TfmPrincipal fenetre;
    fenetre.show();
    struct Cas {
        QPoint point;
        Qt::MouseButton bouton;
        bool installe;
    };
    // The area spans x 507 to 598 and y 172 to 261, with both ends inside: 598,261 installs, but
    // 599 or 262 does not. Any mouse button installs, right and middle included.
    const std::vector<Cas> cas {
        { { 598, 261 }, Qt::LeftButton, true },
        { { 599, 261 }, Qt::LeftButton, false },
        { { 598, 262 }, Qt::LeftButton, false },
        { { 507, 172 }, Qt::LeftButton, true },
        { { 506, 172 }, Qt::LeftButton, false },
        { { 507, 171 }, Qt::LeftButton, false },
        { { 598, 261 }, Qt::RightButton, true },
        { { 550, 200 }, Qt::MiddleButton, true },
        { { 599, 261 }, Qt::RightButton, false },
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.point.x() << ',' << c.point.y() << ' ' << c.bouton);
        // Hovering sets the cursor: a pointing hand over the area, an arrow elsewhere.
        QMouseEvent survol(QEvent::MouseMove, c.point, image(&fenetre)->mapToGlobal(c.point),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(image(&fenetre), &survol);
        EXPECT_EQ(image(&fenetre)->cursor().shape(),
            c.installe ? Qt::PointingHandCursor : Qt::ArrowCursor);
        bool cacheePendant = false;
        const QStringList ouverts
            = modauxPendant([&] { QTest::mouseClick(image(&fenetre), c.bouton, {}, c.point); },
                [&](QWidget* modal) {
                    // The main window is hidden while the wizard runs and shown again after it.
                    cacheePendant = !fenetre.isVisible();
                    static_cast<QDialog*>(modal)->done(QDialog::Rejected);
                });
        EXPECT_EQ(ouverts, c.installe ? QStringList { u"fmEnregistrement"_s } : QStringList {});
        EXPECT_EQ(cacheePendant, c.installe);
        EXPECT_TRUE(fenetre.isVisible());
        // After rejection no registration window remains as a child of the main window.
        EXPECT_TRUE(fenetre.findChildren<install::TfmEnregistrement*>().isEmpty());
    }
}

// The whole installation as a user makes it, checked by what it leaves on the system.
TEST_F(PrincipaleTest, AWholeInstallationFromTheMediaStartsTheDownloadCentre)
{
    MediaBuilder::standard(media);
    // d is the default install folder, emptied before each run.
    const fs::path d = chemin(dossierParDefaut());
    for (bool demarre : { true, false }) {
        SCOPED_TRACE(demarre);
        fs::remove_all(d);
        TfmPrincipal fenetre;
        fenetre.show();
        // shell().expect(demarre) scripts whether launching the download centre succeeds.
        shell().expect(demarre);
        // The second time the stored details are complete: no details page.
        if (demarre)
            messages().expect(ui::MessageAnswer::Yes, install::textes::ConfirmationCoordonnees);
        if (!demarre)
            messages().expect(ui::MessageAnswer::Ok, u"Le Centre de Téléchargement n'a pas pu"_s);
        const QStringList ouverts = modauxPendant(
            [&] { QTest::mouseClick(image(&fenetre), Qt::LeftButton, {}, QPoint(550, 210)); },
            [&](QWidget* assistant) {
                // The wizard opens offset by 4,30 from the main window's top-left corner.
                EXPECT_EQ(assistant->pos(), fenetre.geometry().topLeft() + QPoint(4, 30));
                // Clicking the acceptance text stands for ticking it; the two Next clicks then
                // pass the first sheets.
                cliquerEtiquette(assistant, u"Label28"_s);
                click(assistant, u"btSuivant"_s);
                click(assistant, u"btSuivant"_s);
                // The details sheet comes only on the first run; the details entered there are
                // stored for the second.
                if (feuille(assistant) == install::TfmEnregistrement::Coord) {
                    saisir(assistant, u"edNom"_s, u"Collège Jean Moulin"_s);
                    saisir(assistant, u"edAdr"_s, u"3 rue des Écoles"_s);
                    saisir(assistant, u"edCdPost"_s, u"69003"_s);
                    saisir(assistant, u"edVille"_s, u"Lyon"_s);
                    click(assistant, u"btSuivant"_s);
                }
                EXPECT_EQ(feuille(assistant), install::TfmEnregistrement::Fin);
                click(assistant, u"btSuivant"_s);
            });
        ASSERT_EQ(ouverts.size(), 1);
        EXPECT_FALSE(fenetre.isVisible());
        ASSERT_FALSE(shell().calls().empty());
        // The download centre is started from the install folder, with no arguments and that
        // folder as working directory.
        EXPECT_EQ(shell().calls().back().fileOrUrl, texte(d / "vexinstall.exe"));
        EXPECT_TRUE(shell().calls().back().arguments.isEmpty());
        EXPECT_EQ(shell().calls().back().workingDirectory, texte(d));
        // The download centre installs the product: without it the job is not done.
        EXPECT_EQ(fenetre.statutSortie(), demarre ? ExitStatus::Success : ExitStatus::Failed);
    }

    // After both runs, the location value names the install folder and the details are stored.
    EXPECT_EQ(valeurProduit(install::kValeurEmplacement), texte(d));
    install::TCoordEtablissement stockees;
    stockees.LireCoordonnees();
    EXPECT_EQ(stockees.Nom, u"Collège Jean Moulin"_s);
    EXPECT_EQ(stockees.Ville, u"Lyon"_s);
    // The copy leaves exactly the standard file list, and the three files checked are writable by
    // their owner.
    EXPECT_EQ(filesUnder(d), MediaBuilder::standardInstallation());
    for (const char* fichier : { "vexinstall.exe", "midas.dll", "Protege/lecture.txt" })
        EXPECT_TRUE(ownerWritable(d / fichier)) << fichier;
    const fs::path systeme = *platform::current().systemDirectory();
    // The two SSL libraries are copied to the system directory.
    EXPECT_EQ(readFile(systeme / "libeay32.dll"), "ssl 1");
    EXPECT_EQ(readFile(systeme / "SSLEAY32.DLL"), "ssl 2");
}

// A wizard left at once after one whose copy failed does not turn the failure into a
// cancellation.
TEST_F(PrincipaleTest, ALaterCancelledWizardKeepsAnEarlierCopyFailure)
{
    MediaBuilder builder(media);
    // The media holds only the download centre and an empty ishield folder.
    builder.file("commun/vexinstall.exe", "centre");
    builder.file("ishield/.keep", "");
    install::TCoordEtablissement coord;
    coord.SetCoord(u"Collège Jean Moulin"_s, u"rue"_s, u"69003"_s, u"Lyon"_s, {}, {}, {}, {});
    ASSERT_EQ(coord.EnregistrerCoordonnees(), 1);
    TfmPrincipal fenetre;
    fenetre.show();
    auto annuler = [&](QWidget* assistant) {
        messages().expect(ui::MessageAnswer::Yes, u"Souhaitez-vous vraiment annuler"_s);
        click(assistant, u"btAnnuler"_s);
    };
    // Each copy step shows a message, the files step twice, answered with Ok in this order.
    for (const QString& etape : { install::textes::EtapeProgramme, install::textes::EtapeDll,
             install::textes::EtapeFichiers, install::textes::EtapeFichiers,
             install::textes::EtapeCommuns })
        messages().expect(ui::MessageAnswer::Ok, etape);
    modauxPendant([&] { QTest::mouseClick(image(&fenetre), Qt::LeftButton, {}, QPoint(550, 210)); },
        [&](QWidget* assistant) {
            cliquerEtiquette(assistant, u"Label28"_s);
            click(assistant, u"btSuivant"_s);
            click(assistant, u"btSuivant"_s);
            // The wizard has reached its install sheet when it is cancelled.
            ASSERT_EQ(feuille(assistant), install::TfmEnregistrement::Install);
            annuler(assistant);
        });
    ASSERT_EQ(fenetre.statutSortie(), ExitStatus::Failed);
    // The second wizard is cancelled at once, on its first sheet.
    modauxPendant(
        [&] { QTest::mouseClick(image(&fenetre), Qt::LeftButton, {}, QPoint(550, 210)); }, annuler);
    // Cancelling later does not replace the earlier Failed status.
    EXPECT_EQ(fenetre.statutSortie(), ExitStatus::Failed);
}

TEST_F(PrincipaleTest, TheCopyPlanContextCarriesTheProductOfThisBuild)
{
    MediaBuilder::standard(media);
    // The install folder is set with a final separator; the context holds it without one.
    install::TConfig::Get().SetDossierInstall(dossierParDefaut() + u'/');
    const install::ContexteDeploiement contexte
        = install::ContexteDeploiement::DepuisConfig(install::TConfig::Get());
    EXPECT_EQ(contexte.RepertoireProgramme, texte(media) + u'/');
    EXPECT_EQ(contexte.DossierInstall, dossierParDefaut());
    EXPECT_EQ(contexte.RegistreLogiciel, u"CHR"_s);
    EXPECT_EQ(contexte.ExeName, u"chrwres.exe"_s);
    EXPECT_EQ(contexte.VersionLogiciel, u"22"_s);
    // The product key path and the product name come from this build's product.
    EXPECT_EQ(contexte.CleRegistreProduit, u"\\Software\\VEXCD\\CHR"_s);
    EXPECT_EQ(install::TConfig::Get().NomLogiciel(), u"Chronalis"_s);
    // The masks name folders that the media really has.
    const install::SourcesDeploiement sources = install::CalculerSources(contexte);
    for (QString masque : { sources.SourceProgramme, sources.SourceClient }) {
        ASSERT_TRUE(masque.endsWith(u"*.*"_s)) << masque.toStdString();
        // Dropping the trailing "*.*" leaves the folder the mask covers.
        masque.chop(3);
        EXPECT_TRUE(fs::is_directory(chemin(masque))) << masque.toStdString();
    }
}

// Once per press, wherever the focus is: the key travels up through the window's controls.
TEST_F(PrincipaleTest, F4ShowsTheSystemDirectoryOncePerPressInBothModes)
{
    for (bool installation : { true, false }) {
        SCOPED_TRACE(installation);
        if (installation)
            dossiersMedia();
        else
            fs::remove_all(media / "ishield");
        TfmPrincipal fenetre;
        fenetre.show();
        for (const QString& focus : { QString(), u"btAnnuler"_s }) {
            SCOPED_TRACE(focus.toStdString());
            // In the second pass focus sits on a button, so the key must travel up from it.
            if (!focus.isEmpty())
                find<QWidget>(&fenetre, focus)->setFocus();
            messages().expect(ui::MessageAnswer::Ok,
                u"Répertoire système: "_s + texte(*platform::current().systemDirectory()));
            const size_t avant = messages().shown().size();
            // Shift+F4 goes to the window handle, and Qt delivers it to the focus widget.
            QTest::keyClick(fenetre.windowHandle(), Qt::Key_F4, Qt::ShiftModifier);
            // Exactly one message appears per press.
            ASSERT_EQ(messages().shown().size(), avant + 1);
            EXPECT_EQ(messages().shown().back().icon, ui::MessageIcon::Information);
        }
    }
}

TEST_F(PrincipaleTest, TheWindowOpensCentredOnTheScreen)
{
    dossiersMedia();
    TfmPrincipal fenetre;
    fenetre.show();
    const QRect ecran = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint ecart = fenetre.frameGeometry().center() - ecran.center();
    // Two pixels are allowed for rounding when centring.
    EXPECT_LE(std::abs(ecart.x()), 2) << fenetre.frameGeometry().x();
    EXPECT_LE(std::abs(ecart.y()), 2) << fenetre.frameGeometry().y();
}

// The page control's own keys turn no page: the pages change only by program.
TEST_F(PrincipaleTest, NoKeyTurnsThePages)
{
    for (bool installation : { true, false }) {
        SCOPED_TRACE(installation);
        if (installation)
            dossiersMedia();
        else
            fs::remove_all(media / "ishield");
        TfmPrincipal fenetre;
        fenetre.show();
        auto* pages = find<QTabWidget>(&fenetre, u"pgLogiciels"_s);
        const QString page = pages->currentWidget()->objectName();
        // The keys reach the page control from a control of its page, when it has one.
        if (!installation)
            find<QWidget>(&fenetre, u"RichEdit1"_s)->setFocus();
        // After each key from the shared list, the page must be unchanged.
        for (const auto& [touche, modificateurs] : pageTurningKeys()) {
            SCOPED_TRACE(testing::Message() << touche << ' ' << modificateurs);
            QTest::keyClick(fenetre.windowHandle(), touche, modificateurs);
            EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), page.toStdString());
        }
    }
}

TEST_F(PrincipaleTest, CoordinatesAskFirstThenOpenTheStoredDetails)
{
    stockerCoordonnees(u"Collège Jean Moulin"_s, u"rue"_s, u"69003"_s, u"Lyon"_s);
    TfmPrincipal fenetre;
    fenetre.show();
    const QString question = install::textes::ModificationCoordonnees.arg(u"chrwres.exe"_s);
    // The question separates its parts with two carriage returns.
    EXPECT_TRUE(question.contains(u"pour le logiciel chrwres.exe ?\r\rSi vous"_s));
    messages().expect(ui::MessageAnswer::No, question);
    // Answering No opens no window.
    EXPECT_TRUE(modauxPendant([&] { click(&fenetre, u"btSupprCoord"_s); }).isEmpty());

    messages().expect(ui::MessageAnswer::Yes, question);
    QString nom;
    bool nomModifiable = true;
    const QStringList ouverts = modauxPendant([&] { click(&fenetre, u"btSupprCoord"_s); },
        [&](QWidget* assistant) {
            // Yes opens the wizard straight on its details sheet, with the stored name shown and
            // locked.
            EXPECT_EQ(feuille(assistant), install::TfmEnregistrement::Coord);
            nom = find<QLineEdit>(assistant, u"edNom"_s)->text();
            nomModifiable = find<QLineEdit>(assistant, u"edNom"_s)->isEnabled();
            click(assistant, u"btAnnuler"_s);
        });
    EXPECT_EQ(ouverts, QStringList { u"fmEnregistrement"_s });
    EXPECT_EQ(nom, u"Collège Jean Moulin"_s);
    EXPECT_FALSE(nomModifiable);
    // Cancelling the details leaves the main window shown.
    EXPECT_TRUE(fenetre.isVisible());
}

TEST_F(PrincipaleTest, TheProxyDialogOpensInBothModes)
{
    for (bool installation : { true, false }) {
        SCOPED_TRACE(installation);
        if (installation)
            dossiersMedia();
        else
            fs::remove_all(media / "ishield");
        TfmPrincipal fenetre;
        fenetre.show();
        // The proxy dialog opens the same way in either mode.
        EXPECT_EQ(modauxPendant([&] { click(&fenetre, u"btProxy"_s); }),
            QStringList { u"frmProxyConfig"_s });
    }
}

} // namespace
} // namespace vex::test
