/*
 * Builds and drives the installation wizard: six sheets in a page control (welcome, terms,
 * details, folder, installation, finish), changed only by the Previous, Next and Cancel buttons.
 * Each button selects a sheet and then calls ActualiserPage, which sets the buttons for that
 * sheet. On the installation sheet it runs the whole install synchronously. PreparerInstallation
 * builds a TDeploiement and writes the registry location, CopierFichiers runs the copy plan while
 * a timer and the plan's ticks move a marker, and TerminerInstallation goes on to the finish sheet
 * only when the config records a successful copy. With blModifCoord set, the dialog edits the
 * details alone.
 */
#include "install/wizard/ui/dlgLicence.h"

#include "common/folder_write_test.h"
#include "install/core/UConfig.h"
#include "install/core/details_labels.h"
#include "install/wizard/Deploiement.h"
#include "install/wizard/ui/choix_dossier.h"
#include "install/wizard/ui/conditions_generales.h"
#include "install/wizard/ui/images_installation.h"
#include "install/wizard/ui/saisie_coordonnees.h"
#include "ui/clickable_label.h"
#include "ui/desktop.h"
#include "ui/form_widgets.h"
#include "ui/page_control.h"
#include "ui/progress_marker.h"
#include "ui/pump.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

constexpr int kLargeur = 547;
constexpr int kHauteur = 552;
constexpr int kHauteurBoutons = 56;
// The sheets take the dialog height minus the button strip: 552 − 56 = 496 pixels.
constexpr int kHauteurPages = kHauteur - kHauteurBoutons;
// Width of the picture column on the welcome and finish sheets; their text panel takes the
// remaining 547 − 163 = 384 pixels.
constexpr int kColonne = 163;
constexpr int kHauteurBandeau = 58;

// Only the WindowText role changes, which is the colour labels draw their text with.
void colorer(QWidget* widget, const QColor& couleur)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, couleur);
    widget->setPalette(palette);
}

// The white banner of the inner sheets: a title, a line under it and a small picture.
void bandeau(QWidget* feuille, const QString& titre, const QString& sousTitre, int motif)
{
    QWidget* haut = ui::whitePanel(feuille, QRect(0, 0, kLargeur, kHauteurBandeau));
    ui::placedLabel(haut, {}, titre, QRect(16, 10, 440, 18), 9, true);
    ui::placedLabel(haut, {}, sousTitre, QRect(32, 31, 440, 16));
    auto* image = new QLabel(haut);
    // Picture of 48 pixels placed 12 pixels in from the right edge: x = 547 − 48 − 12 = 487.
    image->setGeometry(kLargeur - 48 - 12, 5, 48, 48);
    image->setPixmap(images::imageBandeau(motif));
    auto* trait = new QFrame(feuille);
    trait->setGeometry(0, kHauteurBandeau, kLargeur, 2);
    trait->setFrameShape(QFrame::HLine);
    trait->setFrameShadow(QFrame::Sunken);
}

// The sheet starts without a parent; adding it as a tab to the page control gives it one.
QWidget* feuille(const QString& nom)
{
    auto* page = new QWidget;
    page->setObjectName(nom);
    return page;
}

// A limite of 0 or less keeps QLineEdit's default maximum length.
QLineEdit* edition(QWidget* parent, const QString& nom, QRect place, int limite = 0)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(nom);
    edit->setGeometry(place);
    if (limite > 0)
        edit->setMaxLength(limite);
    return edit;
}

// The red asterisk that marks a mandatory field and the legend.
QLabel* asterisque(QWidget* parent, QPoint ou)
{
    QLabel* label = ui::placedLabel(parent, {}, u"*"_s, QRect(ou, QSize(10, 16)), 0, true);
    colorer(label, Qt::red);
    return label;
}

} // namespace

// fenetre_ ticks call AvancerDefilement, so the copy plan moves the same marker as tmProgress; its
// 17 ms matches that timer's interval. construire must run before FormCreate, which uses the page
// control and buttons it creates.
TfmEnregistrement::TfmEnregistrement(QWidget* parent, platform::Platform& platform)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , platform_(platform)
    , config_(TConfig::Get())
    , proprietaire_(this)
    , fenetre_([this] { AvancerDefilement(); }, {}, std::chrono::milliseconds(17))
{
    construire();
    FormCreate();
}

TfmEnregistrement::~TfmEnregistrement() = default;

void TfmEnregistrement::construire()
{
    setObjectName(u"fmEnregistrement"_s);
    setFont(QFont(u"Tahoma"_s, 8));
    setFixedSize(kLargeur, kHauteur);
    ui::fillWhite(this);

    pgInstall = new ui::PageControl(this); // the pages change only through the buttons
    pgInstall->setObjectName(u"pgInstall"_s);
    pgInstall->setGeometry(0, 0, kLargeur, kHauteurPages);
    // Queued, so ActualiserPage runs after the click has been handled and reads the sheet as it
    // then stands.
    connect(
        pgInstall->tabBar(), &QTabBar::tabBarClicked, this, [this] { pgInstallChange(); },
        Qt::QueuedConnection);
    // Sheets are selected by index, so the sheet enumerators used by selectionner and the switches
    // must follow this order.
    pgInstall->addTab(construireBienvenue(), u"tsBienvenue"_s);
    pgInstall->addTab(construireCLUF(), u"tsCLUF"_s);
    pgInstall->addTab(construireCoord(), u"tsCoord"_s);
    pgInstall->addTab(construireDossInstall(), u"tsDossInstall"_s);
    pgInstall->addTab(construireInstall(), u"tsInstall"_s);
    pgInstall->addTab(construireFin(), u"tsFin"_s);

    QWidget* boutons = ui::whitePanel(this, QRect(0, kHauteurPages, kLargeur, kHauteurBoutons));
    boutons->setObjectName(u"pnBoutons"_s);
    auto* separation = new QFrame(boutons);
    separation->setGeometry(0, 0, kLargeur, 2);
    separation->setFrameShape(QFrame::HLine);
    separation->setFrameShadow(QFrame::Sunken);
    auto bouton = [boutons](const QString& nom, const QString& texte, int gauche) {
        auto* button = new QPushButton(texte, boutons);
        button->setObjectName(nom);
        button->setGeometry(gauche, 16, 96, 25);
        button->setAutoDefault(false);
        return button;
    };
    btPrecedent = bouton(u"btPrecedent"_s, u"<  &Précédent"_s, 227);
    btSuivant = bouton(u"btSuivant"_s, u"&Suivant >"_s, 327);
    // The other buttons are not auto-default, so only Next answers the Enter key.
    btSuivant->setDefault(true);
    btAnnuler = bouton(u"btAnnuler"_s, u"&Annuler"_s, 439);
    connect(btSuivant, &QPushButton::clicked, this, [this] { btSuivantClick(); });
    connect(btPrecedent, &QPushButton::clicked, this, [this] { btPrecedentClick(); });
    connect(btAnnuler, &QPushButton::clicked, this, [this] { btAnnulerClick(); });

    // The marker timer runs only around the copy: it is started in PreparerInstallation and
    // stopped in CopierFichiers and TerminerInstallation.
    tmProgress = new QTimer(this);
    tmProgress->setObjectName(u"tmProgress"_s);
    tmProgress->setInterval(17);
    connect(tmProgress, &QTimer::timeout, this, [this] { tmProgressTimer(); });
}

QWidget* TfmEnregistrement::construireBienvenue()
{
    QWidget* page = feuille(u"tsBienvenue"_s);
    auto* image = new QLabel(page);
    image->setObjectName(u"imgBienvenue"_s);
    image->setGeometry(0, 0, kColonne, kHauteurPages);
    image->setPixmap(images::imageColonne(kHauteurPages, config_.NomLogiciel()));
    QWidget* texte = ui::whitePanel(page, QRect(kColonne, 0, kLargeur - kColonne, kHauteurPages));
    const int largeur = kLargeur - kColonne - 32;
    ui::placedLabel(
        texte, {}, u"Bienvenue dans l'installation de "_s, QRect(16, 24, largeur, 22), 11, true);
    lbNomLogiciel
        = ui::placedLabel(texte, u"lbNomLogiciel"_s, {}, QRect(16, 48, largeur, 22), 11, true);
    lbAssistProduit = ui::placedLabel(texte, u"lbAssistProduit"_s, {}, QRect(16, 96, largeur, 16));
    ui::placedLabel(
        texte, {}, u"système. Pour continuer, cliquez sur Suivant."_s, QRect(16, 112, largeur, 16));
    return page;
}

QWidget* TfmEnregistrement::construireCLUF()
{
    QWidget* page = feuille(u"tsCLUF"_s);
    bandeau(page, u"Conditions générales Norvane"_s,
        u"Lisez les conditions générales de services avant de continuer."_s, 0);
    QWidget* zone = ui::whitePanel(
        page, QRect(0, kHauteurBandeau + 2, kLargeur, kHauteurPages - kHauteurBandeau - 2));
    ui::placedLabel(zone, {},
        u"Avant de continuer l'installation, veuillez prendre connaissance des "_s,
        QRect(32, 40, 480, 16));
    auto* lien
        = new ui::ClickableLabel(u"Conditions générales de services Norvane Software"_s, zone);
    connect(lien, &ui::ClickableLabel::clicked, this, [this] { lblLinkCGVClick(); });
    lblLinkCGV = lien;
    lblLinkCGV->setObjectName(u"lblLinkCGV"_s);
    lblLinkCGV->setGeometry(32, 58, 480, 16);
    QFont souligne = lblLinkCGV->font();
    souligne.setUnderline(true);
    lblLinkCGV->setFont(souligne);
    // Coloured with the palette's highlight colour and underlined to read as a link.
    colorer(lblLinkCGV, palette().color(QPalette::Highlight));
    lblLinkCGV->setCursor(Qt::PointingHandCursor);

    auto* cadre = new QFrame(zone);
    cadre->setGeometry(32, 110, 483, 90);
    cadre->setFrameShape(QFrame::StyledPanel);
    cadre->setFrameShadow(QFrame::Sunken);
    rbOK = new QRadioButton(cadre);
    rbOK->setObjectName(u"rbOK"_s);
    rbOK->setGeometry(16, 20, 18, 18);
    rbPasOK = new QRadioButton(cadre);
    rbPasOK->setObjectName(u"rbPasOK"_s);
    rbPasOK->setGeometry(16, 52, 18, 18);
    auto* accepte
        = new ui::ClickableLabel(u"J'accepte les termes de ce contrat de licence"_s, cadre);
    // Clicking a caption checks its radio button, which fires toggled and so updates Next as a
    // direct click would.
    connect(accepte, &ui::ClickableLabel::clicked, this, [this] { rbOK->setChecked(true); });
    accepte->setObjectName(u"Label28"_s);
    accepte->setGeometry(40, 20, 420, 18);
    colorer(accepte, QColor(0, 0, 200));
    auto* refuse
        = new ui::ClickableLabel(u"Je n'accepte pas les termes de ce contrat de licence"_s, cadre);
    connect(refuse, &ui::ClickableLabel::clicked, this, [this] { rbPasOK->setChecked(true); });
    refuse->setObjectName(u"Label29"_s);
    refuse->setGeometry(40, 52, 420, 18);
    colorer(refuse, QColor(200, 0, 0));
    // Both buttons report their changes, and Next is enabled only while rbOK is checked, so
    // choosing the refusal disables it again.
    connect(rbOK, &QRadioButton::toggled, this, [this] { ActualiserAcceptation(); });
    connect(rbPasOK, &QRadioButton::toggled, this, [this] { ActualiserAcceptation(); });
    return page;
}

QWidget* TfmEnregistrement::construireCoord()
{
    QWidget* page = feuille(u"tsCoord"_s);
    bandeau(page, u"Coordonnées de l'établissement"_s,
        u"Elles figureront sur les documents édités par le logiciel."_s, 1);
    QWidget* zone = ui::whitePanel(
        page, QRect(0, kHauteurBandeau + 2, kLargeur, kHauteurPages - kHauteurBandeau - 2));
    // Each field: its label above it, a red asterisk after the label of a mandatory one.
    auto champ = [this, zone](const QString& nom, const QString& texte, QRect place, int limite,
                     bool obligatoire) {
        // The caption sits 17 pixels above its field and is 120 pixels wider, so long captions are
        // not clipped by the field's width.
        ui::placedLabel(
            zone, {}, texte, QRect(place.left(), place.top() - 17, place.width() + 120, 16));
        // The asterisk goes 3 pixels after the caption's measured width in the dialog font.
        if (obligatoire)
            asterisque(zone,
                QPoint(place.left() + QFontMetrics(font()).horizontalAdvance(texte) + 3,
                    place.top() - 17));
        return edition(zone, nom, place, limite);
    };
    // Each limit caps what can be typed (80 for the name and address, 5 for the postal code, 8 for
    // the RNE); 0 leaves the field unlimited.
    edNom = champ(u"edNom"_s, u"Nom de l'établissement (de 10 à 80 caractères)"_s,
        QRect(32, 40, 483, 21), 80, true);
    edAdr = champ(u"edAdr"_s, u"Adresse de l'établissement (80 caractères maxi)"_s,
        QRect(32, 90, 483, 21), 80, true);
    edCdPost = champ(u"edCdPost"_s, u"Code Postal"_s, QRect(32, 140, 80, 21), 5, true);
    edVille = champ(u"edVille"_s, u"Ville"_s, QRect(130, 140, 385, 21), 0, true);
    edNum = champ(
        u"edNum"_s, u"N° d'établissement RNE (8 caractères)"_s, QRect(32, 190, 120, 21), 8, false);
    edTel = champ(u"edTel"_s, u"Téléphone"_s, QRect(32, 240, 230, 21), 0, false);
    edfax = champ(u"edfax"_s, u"Fax"_s, QRect(285, 240, 230, 21), 0, false);
    edmail = champ(u"edmail"_s, u"e-mail"_s, QRect(32, 290, 483, 21), 0, false);
    asterisque(zone, QPoint(32, 340));
    ui::placedLabel(zone, {}, u" Champs obligatoires"_s, QRect(40, 340, 200, 16));
    return page;
}

QWidget* TfmEnregistrement::construireDossInstall()
{
    QWidget* page = feuille(u"tsDossInstall"_s);
    bandeau(page, u"Dossier d'installation"_s,
        u"Choisissez le dossier dans lequel le logiciel sera installé."_s, 2);
    QWidget* zone = ui::whitePanel(
        page, QRect(0, kHauteurBandeau + 2, kLargeur, kHauteurPages - kHauteurBandeau - 2));
    lbDossInstall = ui::placedLabel(zone, u"lbDossInstall"_s, {}, QRect(32, 40, 483, 16));
    edDossInstall = edition(zone, u"edDossInstall"_s, QRect(32, 62, 380, 23));
    // Read-only: the folder changes only through Modifier, that is Button2Click.
    edDossInstall->setReadOnly(true);
    Button2 = new QPushButton(u"&Modifier ..."_s, zone);
    Button2->setObjectName(u"Button2"_s);
    Button2->setGeometry(420, 61, 95, 25);
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    ui::placedLabel(zone, {},
        u"Pour installer dans un autre dossier, cliquez sur Modifier et choisissez-le."_s,
        QRect(32, 100, 483, 16));
    return page;
}

QWidget* TfmEnregistrement::construireInstall()
{
    QWidget* page = feuille(u"tsInstall"_s);
    bandeau(page, u"Installation"_s,
        u"Les fichiers du logiciel sont copiés sur votre ordinateur."_s, 3);
    QWidget* zone = ui::whitePanel(
        page, QRect(0, kHauteurBandeau + 2, kLargeur, kHauteurPages - kHauteurBandeau - 2));
    ui::placedLabel(zone, {}, u"Installation en cours ..."_s, QRect(65, 60, 417, 16), 0, true);
    lbAvancInstall = ui::placedLabel(zone, u"lbAvancInstall"_s, {}, QRect(65, 82, 417, 16));
    pgbInstall = new QProgressBar(zone);
    pgbInstall->setObjectName(u"pgbInstall"_s);
    pgbInstall->setGeometry(65, 106, 417, 17);
    pgbInstall->setRange(0, 100);
    pgbInstall->setValue(0);
    pgbInstall->setTextVisible(false);
    pnDefil = new QLabel(zone);
    pnDefil->setObjectName(u"pnDefil"_s);
    // The marker picture sits inside the bar's frame and is raised above it; it stays hidden until
    // PreparerInstallation shows it.
    pnDefil->setGeometry(68, 108, 25, 13);
    pnDefil->setPixmap(images::imageDefil());
    pnDefil->raise();
    pnDefil->hide();
    return page;
}

QWidget* TfmEnregistrement::construireFin()
{
    QWidget* page = feuille(u"tsFin"_s);
    auto* image = new QLabel(page);
    image->setObjectName(u"imgFin"_s);
    image->setGeometry(0, 0, kColonne, kHauteurPages);
    image->setPixmap(images::imageColonne(kHauteurPages, config_.NomLogiciel()));
    QWidget* texte = ui::whitePanel(page, QRect(kColonne, 0, kLargeur - kColonne, kHauteurPages));
    const int largeur = kLargeur - kColonne - 32;
    // The heading wraps with the product's name: its second line follows whatever height the
    // first one takes.
    auto* titre = new QWidget(texte);
    // Fixed 80-pixel box: the wrapped product line and "est terminée." stack at its top, and the
    // stretch absorbs the rest.
    titre->setGeometry(16, 24, largeur, 80);
    auto* lignes = new QVBoxLayout(titre);
    lignes->setContentsMargins(0, 0, 0, 0);
    lignes->setSpacing(0);
    lbFinInstall = ui::placedLabel(titre, u"lbFinInstall"_s, {}, {}, 11, true);
    lbFinInstall->setWordWrap(true);
    lignes->addWidget(lbFinInstall);
    lignes->addWidget(ui::placedLabel(titre, {}, u"est terminée."_s, {}, 11, true));
    lignes->addStretch();
    Label26 = ui::placedLabel(texte, u"Label26"_s,
        u"Le Centre de Téléchargement des logiciels Norvane"_s, QRect(16, 112, largeur, 16));
    Label19 = ui::placedLabel(texte, u"Label19"_s,
        u"va maintenant procéder à la mise à jour de votre application."_s,
        QRect(16, 128, largeur, 16));
    Label27 = ui::placedLabel(texte, u"Label27"_s,
        u"Cliquez sur Télécharger pour lancer le Centre de Téléchargement."_s,
        QRect(16, 160, largeur, 32));
    Label27->setWordWrap(true);
    Label27->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label25 = ui::placedLabel(texte, u"Label25"_s,
        u"Cliquez sur Terminer pour quitter l'assistant."_s, QRect(16, 200, largeur, 16));
    pnconsult = ui::whitePanel(texte, QRect(16, 224, largeur, 40));
    pnconsult->setObjectName(u"pnconsult"_s);
    ui::placedLabel(pnconsult, {}, u"Cliquez sur Terminer pour terminer l'installation de "_s,
        QRect(0, 0, largeur, 16));
    ui::placedLabel(pnconsult, {}, u"Chronalis Consultation."_s, QRect(0, 16, largeur, 16));
    // The consultation panel and Label25 start hidden; ActualiserPage keeps them hidden on every
    // step.
    pnconsult->hide();
    Label25->hide();
    return page;
}

// Starts on the welcome sheet with Previous disabled. blModifCoord is reset here, so the
// details-only mode needs it set after construction and before the first show.
void TfmEnregistrement::FormCreate()
{
    blModifCoord = false;
    pgInstall->setCurrentIndex(Bienvenue);
    btPrecedent->setEnabled(false);
    // Pumped so the freshly built widgets are laid out and painted before the dialog goes on.
    ui::pumpEvents();
}

void TfmEnregistrement::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first show only; a later show keeps the sheet and fields as they were.
    if (!montre_) {
        montre_ = true;
        FormShow();
    }
}

void TfmEnregistrement::montrerCoordonnees()
{
    const TCoordEtablissement& coord = config_.CoordonneesEtablissement();
    edNom->setText(coord.Nom);
    // A name can be typed only while none is stored; a stored name is shown locked.
    edNom->setEnabled(coord.Nom.isEmpty());
    edAdr->setText(coord.Adresse);
    edCdPost->setText(coord.CodePostal);
    edVille->setText(coord.Ville);
    edNum->setText(coord.RNE);
    edTel->setText(coord.Telephone);
    edfax->setText(coord.Fax);
    edmail->setText(coord.Mail);
}

void TfmEnregistrement::FormShow()
{
    const QString& nom = config_.NomLogiciel();
    // Details-only mode: the details sheet with stored values, Previous hidden and Next
    // relabelled, then no folder or terms set-up.
    if (blModifCoord) {
        montrerCoordonnees();
        selectionner(Coord);
        ActualiserPage();
        btPrecedent->hide();
        btSuivant->setText(u"&Modifier"_s);
        setWindowTitle(nom + u" - Coordonnées de l'établissement"_s);
        return;
    }
    btSuivant->setText(u"&Suivant"_s);
    btPrecedent->show();
    lbNomLogiciel->setText(nom);
    lbAssistProduit->setText(u"Cet assistant va installer "_s + nom + u" sur votre"_s);
    lbDossInstall->setText(u"Installer "_s + nom + u" vers :"_s);

    // "c:\program files\Chronalis Reseau" was the old default, which the installation leaves.
    const QString emplacement = config_.LireEmplacement(platform_);
    // A stored location is proposed again unless it is empty or names the old default. The old
    // default is compared case-insensitively, both as built from the platform's Program Files
    // folder and as the literal path; cleanPath also evens out separators and a trailing slash.
    // Otherwise the platform's default folder is used.
    const QString ancienDefaut = QString::fromStdU16String(
        (platform_.programFilesDirectory() / u"Chronalis Reseau").u16string());
    const bool proposable = !emplacement.isEmpty()
        && QDir::cleanPath(emplacement).compare(QDir::cleanPath(ancienDefaut), Qt::CaseInsensitive)
            != 0
        && emplacement.compare(u"c:\\program files\\Chronalis Reseau"_s, Qt::CaseInsensitive) != 0;
    config_.SetDossierInstall(proposable
            ? emplacement
            : QString::fromStdU16String(platform_.defaultInstallDirectory().u16string()));
    edDossInstall->setText(config_.DossierInstall());

    // Completed by the "est terminée." label placed under it in construireFin.
    lbFinInstall->setText(u"La copie des fichiers d'installation de "_s + nom);
    setWindowTitle(nom + u" - Assistant installation"_s);
    // The first show goes straight to the terms sheet, past the welcome sheet selected in
    // FormCreate.
    selectionner(CLUF);
    ActualiserPage();
}

void TfmEnregistrement::selectionner(int feuille)
{
    pgInstall->setCurrentIndex(feuille);
}

// The folder sheet goes to the installation sheet when stored details are complete, else to the
// details sheet. The details sheet goes on only after a confirmed check and save. Next on the
// finish sheet accepts the dialog.
void TfmEnregistrement::btSuivantClick()
{
    switch (pgInstall->currentIndex()) {
    case CLUF: selectionner(DossInstall); break;
    case Coord:
        if (VerifierSaisie()) {
            ValiderCoordonnees();
            if (!blModifCoord) {
                selectionner(Install);
            } else {
                // In details-only mode a successful save closes the dialog as Rejected; returning
                // skips ActualiserPage on a closing dialog.
                done(QDialog::Rejected);
                return;
            }
        }
        break;
    case DossInstall:
        selectionner(TCoordEtablissement::CoordonneesCompletes(platform_) ? Install : Coord);
        break;
    // Returns before ActualiserPage, which would otherwise rework a dialog that is closing.
    case Fin: done(QDialog::Accepted); return;
    default: break;
    }
    ActualiserPage();
}

void TfmEnregistrement::btPrecedentClick()
{
    // Back from details or installation goes to the folder sheet, and from the folder sheet to the
    // terms; other sheets stay put.
    switch (pgInstall->currentIndex()) {
    case Coord: selectionner(DossInstall); break;
    case DossInstall: selectionner(CLUF); break;
    case Install: selectionner(DossInstall); break;
    default: break;
    }
    ActualiserPage();
}

void TfmEnregistrement::btAnnulerClick()
{
    // Details-only mode closes without asking, since nothing has been installed.
    if (blModifCoord) {
        done(QDialog::Rejected);
        return;
    }
    const Message question { MessageIcon::Warning,
        u"Souhaitez-vous vraiment annuler l'installation de "_s + config_.NomLogiciel() + u" ?"_s,
        MessageButtons::YesNo, {} };
    if (fenetre_.show(question) == MessageAnswer::Yes)
        done(QDialog::Rejected);
}

void TfmEnregistrement::pgInstallChange()
{
    ActualiserPage();
}

void TfmEnregistrement::ActualiserPage()
{
    // Each step reads the sheet again: the installation moves on to the finish page itself.
    if (pgInstall->currentIndex() == CLUF)
        InitialiserAcceptation();
    if (pgInstall->currentIndex() == DossInstall)
        btSuivant->setText(u"&Suivant >"_s);
    if (pgInstall->currentIndex() == Coord) {
        btSuivant->setEnabled(true);
        btSuivant->setText(blModifCoord ? u"&Modifier"_s : u"&Suivant >"_s);
        const QString& nom = config_.CoordonneesEtablissement().Nom;
        if (!nom.isEmpty())
            edNom->setText(nom);
        edNom->setEnabled(nom.isEmpty());
    }
    // The whole install runs here, synchronously. On success TerminerInstallation selects the
    // finish sheet and calls ActualiserPage again. This call then continues with the current index
    // already at Fin, so the finish block below also runs in it.
    if (pgInstall->currentIndex() == Install) {
        // The buttons are off while the plan runs, because the events it pumps could otherwise
        // deliver clicks.
        btSuivant->setEnabled(false);
        btPrecedent->setEnabled(false);
        btAnnuler->setEnabled(false);
        PreparerInstallation();
        CopierFichiers();
        TerminerInstallation();
    }
    if (pgInstall->currentIndex() == Fin) {
        pnconsult->hide();
        btSuivant->setText(u"&Télécharger"_s);
    }
    const int feuille = pgInstall->currentIndex();
    // After a failed copy the sheet stays at Install, so Previous and Cancel come back here while
    // Next stays off.
    btPrecedent->setEnabled(feuille == Coord || feuille == DossInstall || feuille == Install);
    btAnnuler->setEnabled(true);
    Label25->hide();
    Label26->show();
    Label19->show();
    Label27->show();
    // Pumped so the new sheet and button states paint before control returns.
    ui::pumpEvents();
}

void TfmEnregistrement::ActualiserAcceptation()
{
    btSuivant->setEnabled(rbOK->isChecked());
}

void TfmEnregistrement::InitialiserAcceptation()
{
    // An exclusive radio button cannot be unchecked on its own.
    rbOK->setAutoExclusive(false);
    rbOK->setChecked(false);
    rbOK->setAutoExclusive(true);
    // So every return to the terms sheet asks for acceptance again, and Next stays off until then.
    btSuivant->setEnabled(false);
}

bool TfmEnregistrement::VerifierSaisie()
{
    // Beeps and warns when a mandatory field is invalid, leaving the details sheet open.
    if (!ChampsObligatoiresValides(
            edNom->text(), edAdr->text(), edCdPost->text(), edVille->text())) {
        ui::beep();
        fenetre_.warn(textes::SaisieIncomplete);
        return false;
    }
    // The registry keeps the details scrambled, and some characters would come back altered.
    const std::array<QLineEdit*, kChampsCoordonnees.size()> editions
        = { edNom, edAdr, edCdPost, edVille, edNum, edTel, edfax, edmail };
    // Index i pairs each edit with kChampsCoordonnees[i], so the array order must follow that
    // table for the warning to name the right field.
    for (std::size_t i = 0; i < editions.size(); ++i) {
        QLineEdit* edit = editions[i];
        // A locked field shows what is stored: the user could not mend it.
        if (edit->isEnabled() && PremierCaractereNonConservable(edit->text()) >= 0) {
            ui::beep();
            fenetre_.warn(
                textes::CaractereRefuse.arg(QString::fromUtf16(kChampsCoordonnees[i].libelle)));
            edit->setFocus();
            return false;
        }
    }
    // Last, the user confirms; No keeps the details sheet open without saving.
    const Message question { MessageIcon::Warning, textes::ConfirmationCoordonnees,
        MessageButtons::YesNo, {} };
    return fenetre_.show(question) == MessageAnswer::Yes;
}

void TfmEnregistrement::ValiderCoordonnees()
{
    TCoordEtablissement& coord = config_.CoordonneesEtablissement();
    coord.SetCoord(edNom->text(), edAdr->text(), edCdPost->text(), edVille->text(), edNum->text(),
        edTel->text(), edfax->text(), edmail->text());
    // Anything but 1 from EnregistrerCoordonnees is shown as an error; btSuivantClick still goes
    // on to the installation sheet.
    if (coord.EnregistrerCoordonnees(platform_) != 1)
        fenetre_.error(textes::EnregistrementImpossible);
}

// A fresh TDeploiement is built for each run from the current config. emplacementEnregistre_ keeps
// whether the location reached the registry.
void TfmEnregistrement::PreparerInstallation()
{
    // The copy plan shows its texts in plain boxes and keeps the window alive through ticks.
    deploiement_ = std::make_unique<TDeploiement>(
        platform_, ContexteDeploiement::DepuisConfig(config_), fenetre_);
    emplacementEnregistre_ = deploiement_->PreparerInstallation();

    pgbInstall->setValue(0);
    lbAvancInstall->clear();
    pgbInstall->setValue(5);
    lbAvancInstall->setText(u"Mise à jour de la base de Registre."_s);
    lbAvancInstall->setText(u"Copie des fichiers, patience."_s);

    // The marker is shown and the events are pumped so the sheet appears before the synchronous
    // copy starts.
    pnDefil->show();
    ui::pumpEvents();
    pgbInstall->setValue(0);
    pgbInstall->repaint();
    tmProgress->start();
    ui::pumpEvents();
}

void TfmEnregistrement::CopierFichiers()
{
    // This overload sets the config's CopieFichierOk to false during the plan and to the outcome
    // after; TerminerInstallation reads it.
    if (deploiement_)
        deploiement_->CopierFichiers(config_);
    tmProgress->stop();
}

void TfmEnregistrement::TerminerInstallation()
{
    // The deployment holds references to platform_ and fenetre_; it is dropped once its outcome
    // sits in the config.
    deploiement_.reset();
    // On failure the sheet stays at Install with Next off; the caller's ActualiserPage then gives
    // back Previous and Cancel.
    if (!install::TerminerInstallation(config_)) {
        copieEchouee_ = true;
        btSuivant->setEnabled(false);
        return;
    }
    copieEchouee_ = false;
    tmProgress->stop();
    lbAvancInstall->setText(u"Finalisation de l'installation"_s);
    btSuivant->setEnabled(true);
    selectionner(Fin);
    ActualiserPage();
}

// Shared by tmProgress and the copy plan's ticks through fenetre_.
void TfmEnregistrement::AvancerDefilement()
{
    ui::advanceMarker(*pnDefil, *pgbInstall);
}

void TfmEnregistrement::tmProgressTimer()
{
    AvancerDefilement();
    ui::pumpEvents();
}

void TfmEnregistrement::lblLinkCGVClick()
{
    // The address is looked up on each click, so an edited settings file is read without
    // restarting.
    const QString adresse = AdresseConditionsGenerales(config_.GetRepertoireProgramme());
    if (!ui::Shell::get().open(adresse))
        fenetre_.error(u"Impossible d'ouvrir "_s + adresse);
}

// A missing install folder is created before browsing so the chooser can open inside it. If the
// user settles on another folder, that folder is removed again; rmdir only removes an empty one.
// Example: the default folder is absent, gets created, and the user picks another folder, so the
// created default is removed.
void TfmEnregistrement::Button2Click()
{
    QString cree;
    if (!QFileInfo::exists(config_.DossierInstall())) {
        if (platform_.createProtectedFolder(config_.DossierInstall().toStdU16String()))
            cree = config_.DossierInstall();
    }
    const QString choisi = ChoixDossiers::get().choisir(this, config_.DossierInstall(),
        [this](const QString& dossier) { return dlgOuvrirCanClose(dossier); });
    if (!choisi.isEmpty())
        config_.SetDossierInstall(QDir::cleanPath(choisi));
    if (!cree.isEmpty() && config_.DossierInstall() != cree)
        QDir().rmdir(cree);
    edDossInstall->setText(config_.DossierInstall());
}

// Asked by the chooser before it closes: a folder where a new file cannot be created gets a
// warning, and the chooser stays open.
bool TfmEnregistrement::dlgOuvrirCanClose(const QString& dossier)
{
    if (!common::folderAcceptsNewFile(dossier)) {
        fenetre_.warn(textes::DossierNonAccessible);
        return false;
    }
    return true;
}

} // namespace vex::install
