/*
 * Builds the client's install wizard by hand as a fixed-size dialog: three pages (welcome,
 * progress, end) in a tab widget the program turns itself, with a button strip below. The
 * constructor builds the widgets, then FormCreate reads the descriptor into etat_, and the first
 * showEvent fills the product's name into the texts. Installer on the welcome page runs
 * LancerInstallation synchronously. It takes the workstation lock and lets DeploiementClient copy
 * while pumping events, so the marker moves and Annuler can still be clicked; it then sets statut_
 * and moves to the end page. The dialog ends through fermer.
 */
#include "client/ui/enregistrement.h"

#include "client/deploiement_client.h"
#include "client/quiet_deployment.h"
#include "client/statut_client.h"
#include "client/verrou_poste.h"
#include "common/program_folder.h"
#include "ui/form_widgets.h"
#include "ui/messages.h"
#include "ui/page_control.h"
#include "ui/progress_marker.h"
#include "ui/pump.h"
#include "ui/window_bridge.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vex::client {

namespace {

constexpr int kLargeur = 504;
constexpr int kHauteur = 371;
constexpr int kHauteurBoutons = 41;
// 371 - 41 = 330 pixels: the pages fill the window above the button strip.
constexpr int kHauteurPages = kHauteur - kHauteurBoutons;
constexpr int kColonneImage = 163;
constexpr int kHauteurBandeau = 58;

const QColor kBleuFonce(18, 52, 96);
const QColor kBleuClair(46, 128, 190);

// The picture column of the welcome and end pages: a calm gradient with a timetable grid.
QPixmap imageColonne()
{
    QPixmap image(kColonneImage, kHauteurPages);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fond(0, 0, 0, kHauteurPages);
    fond.setColorAt(0, kBleuClair);
    fond.setColorAt(1, kBleuFonce);
    peintre.fillRect(image.rect(), fond);
    peintre.setPen(Qt::NoPen);
    for (int ligne = 0; ligne < 6; ++ligne) {
        for (int colonne = 0; colonne < 4; ++colonne) {
            // Cells are numbered ligne*4+colonne, from 0 to 23. Every fifth cell (0, 5, 10, 15,
            // 20) is bright: row 1, column 1 is cell 5 and gets 150, while the other cells get 45.
            int opacite = (ligne * 4 + colonne) % 5 == 0 ? 150 : 45;
            peintre.setBrush(QColor(255, 255, 255, opacite));
            // The four 24-pixel columns sit at a 29-pixel step, so the last one starts at
            // 26+3*29=113 and ends at 137, inside the 163-pixel column. The six rows end at
            // 70+5*24+18=208, above the text at 230.
            peintre.drawRoundedRect(QRectF(26 + colonne * 29, 70 + ligne * 24, 24, 18), 3, 3);
        }
    }
    peintre.setPen(QColor(255, 255, 255, 220));
    QFont police(u"Tahoma"_s, 11, QFont::Bold);
    peintre.setFont(police);
    peintre.drawText(QRect(0, 230, kColonneImage, 24), Qt::AlignCenter, u"Installation"_s);
    police.setPointSize(8);
    police.setBold(false);
    peintre.setFont(police);
    peintre.drawText(QRect(0, 252, kColonneImage, 20), Qt::AlignCenter, u"poste client"_s);
    return image;
}

// The small picture at the right of the progress page's banner.
QPixmap imageBandeau()
{
    // Filled transparent first, so the rounded corners let the white banner show through.
    QPixmap image(44, 44);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fond(0, 0, 44, 44);
    fond.setColorAt(0, kBleuClair);
    fond.setColorAt(1, kBleuFonce);
    peintre.setBrush(fond);
    peintre.setPen(Qt::NoPen);
    peintre.drawRoundedRect(QRectF(0, 0, 44, 44), 6, 6);
    peintre.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 3; ++i)
        peintre.drawRect(QRectF(9, 10 + i * 9, 26, 5));
    return image;
}

// The block that runs over the progress bar.
QPixmap imageDefil()
{
    QPixmap image(25, 14);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fond(0, 0, 0, 14);
    fond.setColorAt(0, QColor(120, 200, 120));
    fond.setColorAt(1, QColor(30, 130, 50));
    peintre.setBrush(fond);
    peintre.setPen(Qt::NoPen);
    peintre.drawRoundedRect(QRectF(0, 0, 25, 14), 3, 3);
    return image;
}

// All buttons share row y=9 and a 92x23 size on the 41-pixel strip. autoDefault is off, so focus
// never makes another button the default; only btSuivant, set as default, answers Enter.
QPushButton* bouton(QWidget* parent, const QString& nom, const QString& texte, int gauche)
{
    auto* button = new QPushButton(texte, parent);
    button->setObjectName(nom);
    button->setGeometry(gauche, 9, 92, 23);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without a close button.
// construire must run before FormCreate, which writes to the labels and buttons that construire
// creates.
TfmEnregistrement::TfmEnregistrement(
    const QString& dossierInstall, platform::Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , platform_(platform)
{
    // Stored before FormCreate, which reads it to find the descriptor and then replaces etat_ with
    // the identified state.
    etat_.dossierInstall = dossierInstall;
    construire();
    FormCreate();
}

QString TfmEnregistrement::dossierProgramme()
{
    return common::programFolder();
}

void TfmEnregistrement::construire()
{
    setObjectName(u"fmEnregistrement"_s);
    setFont(QFont(u"Tahoma"_s, 8));
    setFixedSize(kLargeur, kHauteur);
    move(401, 178);

    pgInstall = new ui::PageControl(this); // the program turns the pages itself
    pgInstall->setObjectName(u"pgInstall"_s);
    pgInstall->setGeometry(0, 0, kLargeur, kHauteurPages);
    // The user cannot reach the tabs, but should a page change come from them, the buttons
    // follow it: queued, since the click is told before the page changes.
    connect(
        pgInstall->tabBar(), &QTabBar::tabBarClicked, this, [this] { pgInstallChange(); },
        Qt::QueuedConnection);

    // Welcome page.
    tsBienvenue = new QWidget;
    tsBienvenue->setObjectName(u"tsBienvenue"_s);
    auto* colonne = new QLabel(tsBienvenue);
    colonne->setGeometry(0, 0, kColonneImage, kHauteurPages);
    colonne->setPixmap(imageColonne());
    QWidget* blanc = ui::whitePanel(
        tsBienvenue, QRect(kColonneImage, 0, kLargeur - kColonneImage, kHauteurPages));
    const int largeurTexte = kLargeur - kColonneImage - 32;
    lbBienvenue
        = ui::placedLabel(blanc, u"lbBienvenue"_s, {}, QRect(16, 20, largeurTexte, 20), 10, true);
    lbNomLogiciel
        = ui::placedLabel(blanc, u"lbNomLogiciel"_s, {}, QRect(16, 42, largeurTexte, 20), 10, true);
    lbAssistProduit
        = ui::placedLabel(blanc, u"lbAssistProduit"_s, {}, QRect(16, 84, largeurTexte, 16));
    // Continues the sentence of lbAssistProduit, which FormShow ends with "sur votre".
    ui::placedLabel(blanc, {}, u"système. Pour continuer, cliquez sur Installer."_s,
        QRect(16, 100, largeurTexte, 16));
    QLabel* avertissement = ui::placedLabel(blanc, {},
        u"Ce logiciel est protégé par le droit d'auteur.\n"
        "Toute reproduction non autorisée est interdite."_s,
        QRect(16, 280, largeurTexte, 34));
    QFont petite = avertissement->font();
    petite.setPointSize(7);
    avertissement->setFont(petite);
    avertissement->setStyleSheet(u"color: #606060;"_s);
    pgInstall->addTab(tsBienvenue, u"tsBienvenue"_s);

    // Progress page.
    tsInstall = new QWidget;
    tsInstall->setObjectName(u"tsInstall"_s);
    QWidget* bandeau = ui::whitePanel(tsInstall, QRect(0, 0, kLargeur, kHauteurBandeau));
    lbInstLog = ui::placedLabel(bandeau, u"lbInstLog"_s, {}, QRect(16, 10, 400, 18));
    QFont gras = lbInstLog->font();
    gras.setBold(true);
    lbInstLog->setFont(gras);
    ui::placedLabel(
        bandeau, {}, u"L'application est en cours d'installation."_s, QRect(32, 30, 380, 16));
    auto* image = new QLabel(bandeau);
    image->setGeometry(kLargeur - 44 - 8, 7, 44, 44);
    image->setPixmap(imageBandeau());
    auto* trait = new QFrame(tsInstall);
    trait->setGeometry(0, kHauteurBandeau, kLargeur, 2);
    trait->setFrameShape(QFrame::HLine);
    trait->setFrameShadow(QFrame::Sunken);

    auto* zone = new QWidget(tsInstall);
    zone->setGeometry(0, 100, kLargeur, 90);
    auto* icone = new QLabel(zone);
    icone->setGeometry(12, 8, 32, 32);
    icone->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    ui::placedLabel(zone, {}, u"Installation en cours ..."_s, QRect(53, 6, 400, 16));
    lbAvancInstall = ui::placedLabel(zone, u"lbAvancInstall"_s, {}, QRect(53, 24, 400, 16));
    pgbInstall = new QProgressBar(zone);
    pgbInstall->setObjectName(u"pgbInstall"_s);
    pgbInstall->setGeometry(53, 46, 417, 17);
    pgbInstall->setRange(0, 100);
    pgbInstall->setValue(0);
    pgbInstall->setTextVisible(false);
    // The marker is a sibling label laid over the bar, 3 pixels in and 2 down. It is raised above
    // the bar and stays hidden until LancerInstallation shows it.
    pnDefil = new QLabel(zone);
    pnDefil->setObjectName(u"pnDefil"_s);
    pnDefil->setGeometry(56, 48, 25, 14);
    pnDefil->setPixmap(imageDefil());
    pnDefil->raise();
    pnDefil->hide();
    pgInstall->addTab(tsInstall, u"tsInstall"_s);

    // End page.
    tsFin = new QWidget;
    tsFin->setObjectName(u"tsFin"_s);
    auto* colonneFin = new QLabel(tsFin);
    colonneFin->setGeometry(0, 0, kColonneImage, kHauteurPages);
    colonneFin->setPixmap(imageColonne());
    QWidget* blancFin
        = ui::whitePanel(tsFin, QRect(kColonneImage, 0, kLargeur - kColonneImage, kHauteurPages));
    lbFin = ui::placedLabel(blancFin, u"lbFin"_s, {}, QRect(16, 20, largeurTexte, 20), 10, true);
    lbFinInstall = ui::placedLabel(
        blancFin, u"lbFinInstall"_s, {}, QRect(16, 42, largeurTexte, 20), 10, true);
    ui::placedLabel(blancFin, {}, u"Cliquez sur Terminer pour quitter l'assistant."_s,
        QRect(16, 84, largeurTexte, 16));
    // Shown only by LancerInstallation, when the product has no row in the client table.
    lbAucunProgramme = ui::placedLabel(blancFin, u"lbAucunProgramme"_s,
        QString::fromUtf16(kAucunProgrammePoste), QRect(16, 116, largeurTexte, 48));
    lbAucunProgramme->setWordWrap(true);
    lbAucunProgramme->setStyleSheet(u"color: #a00000;"_s);
    lbAucunProgramme->hide();
    pgInstall->addTab(tsFin, u"tsFin"_s);

    // Buttons.
    QWidget* boutons = ui::whitePanel(this, QRect(0, kHauteurPages, kLargeur, kHauteurBoutons));
    auto* separation = new QFrame(boutons);
    separation->setGeometry(0, 0, kLargeur, 2);
    separation->setFrameShape(QFrame::HLine);
    separation->setFrameShadow(QFrame::Sunken);
    btPrecedent = bouton(boutons, u"btPrecedent"_s, u"<  &Précédent"_s, 198);
    btSuivant = bouton(boutons, u"btSuivant"_s, u"&Installer >"_s, 294);
    btSuivant->setDefault(true);
    btAnnuler = bouton(boutons, u"btAnnuler"_s, u"&Annuler"_s, 400);
    connect(btSuivant, &QPushButton::clicked, this, [this] { btSuivantClick(); });
    connect(btPrecedent, &QPushButton::clicked, this, [this] { btPrecedentClick(); });
    connect(btAnnuler, &QPushButton::clicked, this, [this] { btAnnulerClick(); });

    // Moves the marker between copies. LancerInstallation starts it, the deployment can switch it
    // through activerMinuterie, and fermer stops it.
    tmProgress = new QTimer(this);
    tmProgress->setObjectName(u"tmProgress"_s);
    tmProgress->setInterval(17);
    connect(tmProgress, &QTimer::timeout, this, [this] { tmProgressTimer(); });
}

void TfmEnregistrement::FormCreate()
{
    pgInstall->setCurrentIndex(0);
    QFont police = lbFin->font();
    police.setPointSize(10);
    lbFin->setFont(police);
    lbFinInstall->setFont(police);

    const QString dossier = etat_.dossierInstall;
    // When the descriptor is missing, the warning is shown and nothing else changes: identifie_
    // stays false and statut_ keeps SourceAbsent, so main returns without showing the window.
    std::optional<EtatInstallation> etat = identifierProduit(dossier);
    if (!etat) {
        ui::showMessage(ui::MessageIcon::Warning,
            u"Fichier de configuration réseau non trouvé. Impossible de poursuivre..."_s);
        return;
    }
    etat_ = *etat;
    identifie_ = true;
    // An empty IssueClient (produitConnu true, nothing failed) gives Success. The run and Annuler
    // replace this status later.
    statut_ = statutClient(IssueClient {});
    lbFin->setText(u"L'installation de "_s);
    lbBienvenue->setText(u"Bienvenue dans l'installation de"_s);
    btPrecedent->setEnabled(false);
}

void TfmEnregistrement::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // montre_ limits FormShow to the first show. The product's name is known by then, since
    // FormCreate already ran in the constructor.
    if (!montre_) {
        montre_ = true;
        FormShow();
    }
}

void TfmEnregistrement::FormShow()
{
    const QString& nom = etat_.nomAffiche;
    lbNomLogiciel->setText(nom + u'.');
    lbAssistProduit->setText(u"Cet assistant va installer "_s + nom + u" sur votre"_s);
    lbFinInstall->setText(nom + u" est terminée."_s);
    lbInstLog->setText(u"Installation de "_s + nom + u'.');
    setWindowTitle(titreFenetre(nom));
}

void TfmEnregistrement::MajBoutons()
{
    // The indices follow the order the tabs were added: 0 welcome, 1 progress, 2 end. On the
    // progress page Suivant is off but Précédent and Annuler are on, so Annuler can be clicked
    // while the copy pumps events.
    switch (pgInstall->currentIndex()) {
    case 0:
        btSuivant->setText(u"&Installer"_s);
        btSuivant->setEnabled(true);
        btPrecedent->setEnabled(false);
        btAnnuler->setEnabled(true);
        break;
    case 1:
        btSuivant->setText(u"&Installer"_s);
        btSuivant->setEnabled(false);
        btPrecedent->setEnabled(true);
        btAnnuler->setEnabled(true);
        break;
    case 2:
        btSuivant->setText(u"&Terminer"_s);
        btSuivant->setEnabled(true);
        btPrecedent->setEnabled(false);
        btAnnuler->setEnabled(false);
        btSuivant->setFocus();
        break;
    default: break;
    }
    // Lets the new button states paint at once, since LancerInstallation goes on with long
    // synchronous work without returning to the event loop.
    ui::pumpEvents();
}

void TfmEnregistrement::btSuivantClick()
{
    switch (pgInstall->currentIndex()) {
    // Page 0 runs the whole installation before returning. Page 2 closes the dialog and returns
    // without refreshing buttons that no longer matter.
    case 0: LancerInstallation(); break;
    case 2: fermer(); return;
    default: break;
    }
    MajBoutons();
}

void TfmEnregistrement::btPrecedentClick()
{
    // Only refreshes the buttons for the current page; it never turns a page back.
    MajBoutons();
}

void TfmEnregistrement::btAnnulerClick()
{
    if (ui::showMessage(ui::MessageIcon::Warning,
            u"Souhaitez-vous vraiment annuler l'installation de "_s + etat_.nomAffiche + u" ?"_s,
            ui::MessageButtons::YesNo)
        != ui::MessageAnswer::Yes)
        return;
    // annule is checked before produitConnu, so when nothing failed this always gives Cancelled,
    // whatever the product row.
    annule_ = true;
    statut_ = statutClient(IssueClient { .annule = true, .produitConnu = etat_.produitConnu });
    // A run in progress is never cut short: the window closes once it has finished.
    if (enCours_)
        fermerApresInstallation_ = true;
    else
        fermer();
}

void TfmEnregistrement::pgInstallChange()
{
    MajBoutons();
}

void TfmEnregistrement::tmProgressTimer()
{
    FaireDefiler();
}

void TfmEnregistrement::fermer()
{
    tmProgress->stop();
    // The timer stops first, so no tick moves the marker after the dialog has ended. accept()
    // hands exec() back to main, which then reads statut_.
    accept();
}

void TfmEnregistrement::FaireDefiler()
{
    // Each tick moves the marker along the bar, then pumps events so the move is painted.
    ui::advanceMarker(*pnDefil, *pgbInstall);
    ui::pumpEvents();
}

void TfmEnregistrement::LancerInstallation()
{
    // Guards against a second start: the pumped events below can deliver another click while the
    // first run is still in progress.
    if (enCours_)
        return;
    enCours_ = true;
    btPrecedent->setEnabled(false);
    btSuivant->setEnabled(false);
    btAnnuler->setEnabled(false);
    pgInstall->setCurrentIndex(1);
    // MajBoutons turns Précédent and Annuler back on for the progress page. A confirmed Annuler
    // during the copy therefore reaches btAnnulerClick with enCours_ set, and it only asks for a
    // close once the run is done.
    MajBoutons();
    lbAvancInstall->setText(u"Copie des fichiers, patience."_s);

    pnDefil->show();
    ui::pumpEvents();
    pgbInstall->setValue(0);
    // The empty bar is forced to paint before the lock and the copy keep the event loop busy.
    pgbInstall->repaint();
    tmProgress->start();
    ui::pumpEvents();

    // The workstation is ours before anything is copied; the window stays alive meanwhile.
    VerrouPoste verrou = prendreVerrouPoste(platform_, [] { ui::pumpEvents(); });
    if (!verrou.verrou) {
        tmProgress->stop();
        // Same mapping as the unattended run: an empty error means another run
        // (AnotherRunInProgress), and any other error counts as a library failure and gives
        // Failed. The window then closes without reaching the end page.
        statut_ = statutClient(IssueClient { .autreExecution = verrou.erreur.isEmpty(),
            .bibliothequesEchouees = !verrou.erreur.isEmpty() });
        ui::warn(verrou.erreur.isEmpty() ? QString::fromUtf16(kAutreExecution) : verrou.erreur);
        enCours_ = false;
        fermer();
        return;
    }
    IssueClient issue;
    {
        // Per file the marker steps at most once a timer period: a large tree stays fast.
        ui::WindowBridge fenetre([this] { ui::advanceMarker(*pnDefil, *pgbInstall); }, {},
            std::chrono::milliseconds(17));
        RetoursFenetre retours;
        retours.afficherEtape = [this](const QString& texte) { lbAvancInstall->setText(texte); };
        retours.activerMinuterie = [this](bool actif) {
            if (actif)
                tmProgress->start();
            else
                tmProgress->stop();
        };
        // The enclosing block ends the deployment and the bridge before the lock is reset below,
        // so neither outlives the lock.
        DeploiementClient deploiement(platform_, fenetre, etat_, retours);
        deploiement.copierDll();
        issue.bibliothequesEchouees = deploiement.copieEchouee();
        issue.raccourciEchoue = deploiement.raccourciEchoue();
    }
    verrou.verrou.reset(); // not held while the end page waits for the user
    issue.droitsRefuses = issue.bibliothequesEchouees && dossierSystemeRefuse(platform_);
    // A cancellation confirmed during the copy is recorded here. statutClient still ranks a
    // failure above it, so a cancelled run whose copy failed ends as Failed.
    issue.annule = annule_;
    issue.produitConnu = etat_.produitConnu;
    statut_ = statutClient(issue);
    if (!etat_.produitConnu)
        lbAucunProgramme->show();

    // The end page is shown, repainted and raised, and events are pumped, all before the warning,
    // so the dialog behind the warning already shows the end page.
    pgInstall->setCurrentIndex(2);
    MajBoutons();
    pgInstall->repaint();
    pgInstall->currentWidget()->raise();
    ui::pumpEvents();
    if (!etat_.produitConnu)
        ui::warn(QString::fromUtf16(kAucunProgrammePoste));
    enCours_ = false;
    // A close asked for during the copy happens only now, once the status is final.
    if (fermerApresInstallation_)
        fermer();
}

} // namespace vex::client
