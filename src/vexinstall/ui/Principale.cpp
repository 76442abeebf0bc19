#include "vexinstall/ui/Principale.h"

#include "platform/platform.h"
#include "ui/messages.h"
#include "ui/pump.h"
#include "vexinstall/package_installation.h"
#include "vexinstall/ui/clickable_label.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

const QString kInstallationReussie = u"Installation réussie ! Vous pouvez fermer cette fenêtre."_s;
const QString kImprimerProcedure = u" Imprimer la procédure "_s;

// The hourglass for the length of a blocking step.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

template <class W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel* texte(const QString& text, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QLabel* titre(const QString& name, const QString& designCaption)
{
    auto* label = named(new QLabel(designCaption), name);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(34);
    label->setStyleSheet(u"background-color: #1d4f7c; color: white; font-weight: bold; "
                         "font-size: 11pt; padding: 4px;"_s);
    return label;
}

QLabel* rubrique(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(u"color: #1d4f7c; font-weight: bold; font-size: 10pt;"_s);
    return label;
}

QLabel* image(const QString& name)
{
    auto* label = named(new QLabel(u"Chronalis — Norvane Education"_s), name);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(58);
    label->setStyleSheet(u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #dbe9f6, "
                         "stop:1 #ffffff); color: #1d4f7c; font-style: italic;"_s);
    return label;
}

QVBoxLayout* colonne(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

QHBoxLayout* ligne(std::initializer_list<QWidget*> widgets, bool stretch = true)
{
    auto* layout = new QHBoxLayout;
    layout->setSpacing(6);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    if (stretch)
        layout->addStretch();
    return layout;
}

QWidget* noticePareFeu()
{
    auto* notice = new QWidget;
    auto* layout = colonne(notice);
    layout->setSpacing(0);
    auto* heading = new QLabel(u"Important : Pare-feu Windows"_s);
    heading->setStyleSheet(u"font-weight: bold; color: #a33;"_s);
    layout->addWidget(heading);
    layout->addWidget(texte(
        u"Pour que le téléchargement fonctionne, il est nécessaire d'autoriser le déblocage de VEXINSTALL."_s));
    layout->addWidget(texte(
        u"Pour cela, il suffit de répondre \"Débloquer\" à l'éventuelle alerte de sécurité du Pare-feu Windows."_s));
    return notice;
}

void montrerTexte(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setToolTip(text);
}

} // namespace

TfmPrincipale::TfmPrincipale(const QString& parameter, const QString& programFolder,
    const Settings& settings, platform::Platform& platform, QWidget* parent)
    : QWidget(parent)
    , centre_(programFolder, settings, platform)
{
    setObjectName(u"fmPrincipale"_s);
    setWindowTitle(u"Centre de téléchargement"_s);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(629, 384);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    pgEtapes = named(new QStackedWidget(this), u"pgEtapes"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(pgEtapes);
    pgEtapes->addWidget(construirePageAccueil());
    pgEtapes->addWidget(construirePageComplete());
    pgEtapes->addWidget(construirePageMiseAJour());
    pgEtapes->addWidget(construirePageSecoursComplete());
    pgEtapes->addWidget(construirePageSecoursSV());

    Timer1 = named(new QTimer(this), u"Timer1"_s);
    Timer1->setInterval(900);
    connect(Timer1, &QTimer::timeout, this, &TfmPrincipale::Timer1Timer);
    Timer1->start();

    // The function keys work on every page, whichever control has the focus.
    qApp->installEventFilter(this);
    centre_.annulation = [this] { return fermeture_; };

    FormCreate(parameter);
}

TfmPrincipale::~TfmPrincipale()
{
    qApp->removeEventFilter(this);
}

QWidget* TfmPrincipale::construirePageAccueil()
{
    auto* page = named(new QWidget, u"tsAccueil"_s);
    auto* layout = colonne(page);
    pnTitreLogiciel = titre(u"pnTitreLogiciel"_s,
        u"Bienvenue dans le programme d'installation du logiciel XXXXXXXXX"_s);
    layout->addWidget(pnTitreLogiciel);
    layout->addSpacing(6);
    layout->addWidget(rubrique(u"Pré-requis avant de poursuivre :"_s));
    for (const QString& line :
        { u"- votre logiciel a correctement été installé avec le cd-rom d'installation de la "
          "suite logicielle Norvane Education"_s,
            u"- vous disposez d'une connexion Internet sur ce poste, ou bien sur un poste distant"_s }) {
        QLabel* prerequisite = texte(line);
        prerequisite->setStyleSheet(u"font-size: 8pt;"_s);
        layout->addWidget(prerequisite);
    }
    layout->addSpacing(6);

    auto* group
        = named(new QGroupBox(u" Choisir le type d'installation "_s), u"gbTypeInstallation"_s);
    auto* choices = new QVBoxLayout(group);
    choices->setSpacing(2);
    rbLogicielComplet
        = named(new QRadioButton(u"Installer le logiciel complet"_s), u"rbLogicielComplet"_s);
    rbLogicielComplet->setChecked(true);
    rbSousVersion = named(new QRadioButton(u"Installer une mise à jour"_s), u"rbSousVersion"_s);
    auto explication = [](const QString& text) {
        QLabel* label = texte(text);
        label->setContentsMargins(20, 0, 0, 0);
        label->setStyleSheet(u"color: #444; font-size: 8pt;"_s);
        return label;
    };
    choices->addWidget(rbLogicielComplet);
    choices->addWidget(explication(u"Sélectionnez cette option pour démarrer le processus de "
                                   "téléchargement et d'installation complète"_s));
    choices->addWidget(explication(u"de votre logiciel."_s));
    choices->addSpacing(4);
    choices->addWidget(rbSousVersion);
    choices->addWidget(explication(u"Sélectionnez cette option pour démarrer le processus de "
                                   "téléchargement d'une sous version."_s));
    choices->addWidget(explication(u"Rappel : une sous-version est un fichier qui améliore ou "
                                   "corrige un logiciel déjà installé."_s));
    layout->addWidget(group);
    layout->addStretch();

    btEtape1 = named(new QPushButton(u"Démarrer    "_s), u"btEtape1"_s);
    btEtape1->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btEtape1);
    layout->addLayout(bottom);
    connect(btEtape1, &QPushButton::clicked, this, &TfmPrincipale::btEtape1Click);
    return page;
}

namespace {

// The parts pages 1 and 2 share, with their own controls.
struct PageTelechargement {
    QLabel* version;
    QLabel* date;
    QPushButton* telecharger;
    QProgressBar* barre;
    ClickableLabel* progression;
    QLabel* image;
    QFrame* panneau;
    QLabel* detail;
    QLabel* suite;
    QPushButton* poursuivre;
};

PageTelechargement construireTelechargement(QVBoxLayout* layout, const QString& suffixe,
    const QString& imageName, const QString& detailSuiteName, const QString& avertissement)
{
    PageTelechargement page {};
    auto* group = new QGroupBox(u"  Version disponible au téléchargement "_s);
    auto* rows = new QVBoxLayout(group);
    rows->setSpacing(2);
    page.version = named(new QLabel, u"lbVersion"_s + suffixe);
    page.date = named(new QLabel, u"lbDate"_s + suffixe);
    for (QLabel* value : { page.version, page.date })
        value->setStyleSheet(u"font-weight: bold;"_s);
    rows->addLayout(ligne({ new QLabel(u"Numéro de version : "_s), page.version }));
    rows->addLayout(ligne({ new QLabel(u"Date de version : "_s), page.date }));
    layout->addWidget(group);
    layout->addWidget(noticePareFeu());
    if (!avertissement.isEmpty()) {
        QLabel* extra = texte(avertissement);
        extra->setStyleSheet(u"font-weight: bold;"_s);
        layout->addWidget(extra);
    }

    page.telecharger = new QPushButton(u"Télécharger"_s);
    page.telecharger->setToolTip(u"Commencer le téléchargement"_s);
    page.telecharger->setDefault(true);
    layout->addLayout(ligne(
        { new QLabel(u"Pour commencer le téléchargement, cliquez sur "_s), page.telecharger }));
    page.barre = new QProgressBar;
    page.barre->setRange(0, 100);
    page.barre->setValue(0);
    page.barre->setTextVisible(false);
    page.barre->setMaximumHeight(14);
    layout->addWidget(page.barre);
    page.progression = new ClickableLabel;
    page.progression->setObjectName(u"lbProgression"_s + suffixe);
    page.progression->setMinimumHeight(16);
    page.progression->setStyleSheet(u"color: #1d4f7c; font-weight: bold;"_s);
    layout->addWidget(page.progression);
    layout->addStretch();

    page.image = image(imageName);
    layout->addWidget(page.image);
    page.panneau = named(new QFrame, u"pnErreur"_s + suffixe);
    page.panneau->setFrameShape(QFrame::StyledPanel);
    page.panneau->setStyleSheet(u"QFrame#pnErreur%1 { background-color: #fff4d6; }"_s.arg(suffixe));
    auto* panel = new QVBoxLayout(page.panneau);
    panel->setContentsMargins(6, 4, 6, 4);
    panel->setSpacing(2);
    auto* heading = new QLabel(u"Avertissement"_s);
    heading->setStyleSheet(u"font-weight: bold; color: #a33;"_s);
    panel->addWidget(heading);
    page.detail = named(texte({}), u"lbDetailErreur"_s + suffixe);
    panel->addWidget(page.detail);
    page.suite = named(
        new QLabel(u"Pour continuer avec la procédure de secours, cliquez sur"_s), detailSuiteName);
    page.poursuivre = named(new QPushButton(u"Poursuivre    "_s), u"btSuiteManuelle"_s + suffixe);
    page.poursuivre->setToolTip(u"Poursuivre avec la procédure \"manuelle\""_s);
    panel->addLayout(ligne({ page.suite, page.poursuivre }));
    page.panneau->hide();
    layout->addWidget(page.panneau);
    return page;
}

} // namespace

QWidget* TfmPrincipale::construirePageComplete()
{
    auto* page = named(new QWidget, u"tsComplete"_s);
    auto* layout = colonne(page);
    pnTitreDL_complete = titre(
        u"pnTitreDL_complete"_s, u"Téléchargement et installation complète de votre logiciel"_s);
    layout->addWidget(pnTitreDL_complete);
    layout->addWidget(rubrique(u"Téléchargement du programme complet"_s));
    PageTelechargement parts
        = construireTelechargement(layout, {}, u"Image13"_s, u"lbDetailErreurSuite"_s, {});
    lbVersion = parts.version;
    lbDate = parts.date;
    btInstallComplete = named(parts.telecharger, u"btInstallComplete"_s);
    pbInstall = named(parts.barre, u"pbInstall"_s);
    lbProgression = parts.progression;
    Image13 = parts.image;
    pnErreur = parts.panneau;
    lbDetailErreur = parts.detail;
    lbDetailErreurSuite = parts.suite;
    btSuiteManuelle = parts.poursuivre;
    connect(lbProgression, &ClickableLabel::clicked, this, &TfmPrincipale::lbProgressionClick);
    return page;
}

QWidget* TfmPrincipale::construirePageMiseAJour()
{
    auto* page = named(new QWidget, u"tsMiseAJour"_s);
    auto* layout = colonne(page);
    pnTitreDL_SV = titre(u"pnTitreDL_SV"_s,
        u"Téléchargement et mise en place d'une mise à jour pour votre logiciel"_s);
    layout->addWidget(pnTitreDL_SV);
    layout->addWidget(rubrique(u"Téléchargement de la mise à jour"_s));
    PageTelechargement parts = construireTelechargement(layout, u"SV"_s, u"Image3"_s,
        u"lbDetailErreurSVSuite"_s,
        u"Il est indispensable de vous assurer que Chronalis soit bien fermé avant de continuer."_s);
    lbVersionSV = parts.version;
    lbDateSV = parts.date;
    btInstallSV = named(parts.telecharger, u"btInstallSV"_s);
    pbSV = named(parts.barre, u"pbSV"_s);
    lbProgressionSV = parts.progression;
    Image3 = parts.image;
    pnErreurSV = parts.panneau;
    lbDetailErreurSV = parts.detail;
    lbDetailErreurSVSuite = parts.suite;
    btSuiteManuelleSV = parts.poursuivre;
    connect(lbProgressionSV, &ClickableLabel::clicked, this, &TfmPrincipale::lbProgressionSVClick);
    return page;
}

QWidget* TfmPrincipale::construirePageSecoursComplete()
{
    auto* page = named(new QWidget, u"tsSecoursComplete"_s);
    auto* layout = colonne(page);
    pnTitreSECOURS_complete = titre(u"pnTitreSECOURS_complete"_s,
        u"Procédure de téléchargement manuel du package d'installation"_s);
    layout->addWidget(pnTitreSECOURS_complete);
    layout->addWidget(rubrique(u"Téléchargement de secours"_s));
    layout->addWidget(new QLabel(u"Echec de téléchargement"_s));
    auto* group = new QGroupBox(u"  Procédure de secours  "_s);
    auto* steps = new QVBoxLayout(group);
    btTelechargerSecours = named(new QPushButton(u"Télécharger"_s), u"btTelechargerSecours"_s);
    steps->addLayout(ligne({ new QLabel(u"1) Cliquez sur"_s), btTelechargerSecours }));
    steps->addWidget(new QLabel(u"2) Copiez le fichier téléchargé dans le dossier "_s));
    lbCheminRepCopie = named(new QLabel, u"lbCheminRepCopie"_s);
    lbCheminRepCopie->setAlignment(Qt::AlignCenter);
    montrerTexte(lbCheminRepCopie, QDir::toNativeSeparators(centre_.programFolder()));
    steps->addWidget(lbCheminRepCopie);
    btInstallerSecours = named(new QPushButton(u"Terminer"_s), u"btInstallerSecours"_s);
    steps->addLayout(ligne({ new QLabel(u"3) Cliquez sur"_s), btInstallerSecours }));
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget* TfmPrincipale::construirePageSecoursSV()
{
    auto* page = named(new QWidget, u"tsSecoursSV"_s);
    auto* layout = colonne(page);
    pnTitreSECOURS_SV
        = titre(u"pnTitreSECOURS_SV"_s, u"Procédure de téléchargement manuel de la mise à jour"_s);
    layout->addWidget(pnTitreSECOURS_SV);
    layout->addWidget(rubrique(u"Téléchargement de la mise à jour"_s));
    lbImprimerProcedureSV = new ClickableLabel(kImprimerProcedure);
    lbImprimerProcedureSV->setObjectName(u"lbImprimerProcedureSV"_s);
    lbImprimerProcedureSV->setStyleSheet(u"color: #1d4f7c; text-decoration: underline;"_s);
    layout->addLayout(ligne({ new QLabel(u"Le téléchargement de la sous-version a échoué."_s),
        lbImprimerProcedureSV }));

    auto* group = named(new QGroupBox(u"  Procédure de secours  "_s), u"gbProcManSV"_s);
    auto* steps = new QVBoxLayout(group);
    steps->setSpacing(2);
    auto step
        = [](const QString& name, const QString& text) { return named(new QLabel(text), name); };
    lbAdresseDLSV = named(new QLabel, u"lbAdresseDLSV"_s);
    lbNomFichierDLSV = named(new QLabel, u"lbNomFichierDLSV"_s);
    for (QLabel* value : { lbAdresseDLSV, lbNomFichierDLSV })
        value->setStyleSheet(u"font-weight: bold;"_s);
    btParcourirSV = named(new QPushButton(u" Parcourir"_s), u"btParcourirSV"_s);
    btParcourirSV->setToolTip(u"Indiquer le fichier à installer"_s);
    btInstallSVManuelle = named(new QPushButton(u"Installer"_s), u"btInstallSVManuelle"_s);
    btInstallSVManuelle->setEnabled(false);
    steps->addWidget(step(u"lbProcManSV1"_s, u"1) Laissez cet écran ouvert"_s));
    steps->addWidget(step(u"lbProcManSV2"_s, u"2) Ouvrez votre navigateur Internet"_s));
    steps->addLayout(ligne(
        { step(u"lbProcManSV4"_s, u"3) Tapez dans la barre d'adresse : "_s), lbAdresseDLSV }));
    steps->addLayout(
        ligne({ step(u"lbProcManSV5"_s, u"4) Téléchargez le fichier"_s), lbNomFichierDLSV }));
    QLabel* parcourir = step(u"lbProcManSV6"_s,
        u"5) Cliquez sur le bouton \"Parcourir\" et indiquez le chemin d’accès au fichier téléchargé"_s);
    parcourir->setWordWrap(true);
    steps->addLayout(ligne({ parcourir, btParcourirSV }, false));
    steps->addWidget(step(u"lbProcManSV7"_s,
        u"Chronalis Réseau : assurez-vous que le logiciel soit fermé sur tous les postes clients"_s));
    steps->addLayout(ligne({ step(u"lbProcManSV9"_s, u"6) Cliquez sur "_s), btInstallSVManuelle }));
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

void TfmPrincipale::FormCreate(const QString& parameter)
{
    AutoriserPareFeu(centre_.platform(), centre_.programFolder());
    QDir::setCurrent(centre_.programFolder());
    centre_.TrouverDossierProgramFiles();
    pgEtapes->setCurrentIndex(PageAccueil);

    StartMode mode = startModeFor(parameter);
    if (mode.completEnabled)
        rbLogicielComplet->setEnabled(*mode.completEnabled);
    if (mode.miseAJourEnabled)
        rbSousVersion->setEnabled(*mode.miseAJourEnabled);
    (mode.miseAJourChecked ? rbSousVersion : rbLogicielComplet)->setChecked(true);
    centre_.blInstallationDepuisCD = mode.depuisCD;

    LireProduit();
    PreparerTelechargement(mode.ouvrirPage);
}

void TfmPrincipale::LireProduit()
{
    std::optional<QString> failure = centre_.LireProduit();
    if (failure) {
        ui::error(*failure);
        TerminerApplication();
    }
    appliquerTitres();
    montrerTexte(lbAdresseDLSV, centre_.strPageDLSV);
}

void TfmPrincipale::appliquerTitres()
{
    const PageTitles& titres = centre_.titres;
    const std::pair<QLabel*, const QString*> panels[] = { { pnTitreLogiciel,
                                                              &titres.pnTitreLogiciel },
        { pnTitreDL_complete, &titres.pnTitreDL_complete },
        { pnTitreSECOURS_complete, &titres.pnTitreSECOURS_complete },
        { pnTitreDL_SV, &titres.pnTitreDL_SV }, { pnTitreSECOURS_SV, &titres.pnTitreSECOURS_SV } };
    for (const auto& [panel, caption] : panels)
        if (!caption->isEmpty())
            panel->setText(*caption);
}

void TfmPrincipale::PreparerTelechargement(bool lancer)
{
    lbDetailErreurSuite->hide();
    btSuiteManuelle->hide();
    lbDetailErreur->clear();
    pnErreur->hide();
    pnErreurSV->hide();
    lbProgression->clear();
    lbProgressionSV->clear();

    const QString cle = centre_.CleRequete();
    {
        WaitCursor hourglass;
        centre_.LireInfosVersion(cle, centre_._strVersionForte, ui::PumpTick());
    }
    appliquerTitres();

    centre_.AppliquerTableProduits();
    if (lancer) {
        if (rbLogicielComplet->isChecked())
            AfficherPageComplete();
        else
            AfficherPageMiseAJour();
    }
}

void TfmPrincipale::AfficherPageComplete()
{
    pgEtapes->setCurrentIndex(PageComplete);
    lbDate->setText(centre_.strDateLogiciel);
    lbVersion->setText(centre_.strVersionLogiciel);
    centre_.ChoisirPaquetComplet();
    // Installing a package already present ("cd", F5) comes with the installation steps.
}

void TfmPrincipale::AfficherPageMiseAJour()
{
    pgEtapes->setCurrentIndex(PageMiseAJour);
    lbDateSV->setText(centre_.strDateLogiciel);
    lbVersionSV->setText(centre_.strVersionLogiciel);
    centre_.ChoisirPaquetMiseAJour();
}

void TfmPrincipale::btEtape1Click()
{
    PreparerTelechargement(true);
}

void TfmPrincipale::Timer1Timer()
{
    auto basculer = [](QLabel* label, const QString& text) {
        label->setText(label->text().isEmpty() ? text : QString());
    };
    basculer(lbImprimerProcedureSV, kImprimerProcedure);
    if (centre_.blInstallationTerminee) {
        basculer(lbProgression, kInstallationReussie);
        basculer(lbProgressionSV, kInstallationReussie);
    }
}

void TfmPrincipale::lbProgressionClick()
{
    if (centre_.blInstallationTerminee)
        close();
}

void TfmPrincipale::lbProgressionSVClick()
{
    if (centre_.blInstallationTerminee)
        close();
}

bool TfmPrincipale::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_F10: ui::inform(centre_.InformationsTechniques()); return true;
    // F4, F5, F8 and F9 act with the download and installation steps.
    case Qt::Key_F4:
    case Qt::Key_F5:
    case Qt::Key_F8:
    case Qt::Key_F9: return true;
    default: return false;
    }
}

bool TfmPrincipale::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key left unconsumed travels up to each parent and through this filter again: the
        // form's keys are consumed so that they act once.
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12 && !key->isAutoRepeat())
            return FormKeyDown(key->key());
    }
    return QWidget::eventFilter(watched, event);
}

void TfmPrincipale::TerminerApplication()
{
    finDemandee_ = true;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TfmPrincipale::closeEvent(QCloseEvent* event)
{
    // A transfer running under a pumped loop stops at its next turn.
    fermeture_ = true;
    QWidget::closeEvent(event);
}

void TfmPrincipale::showEvent(QShowEvent* event)
{
    if (centrer_) {
        centrer_ = false;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

} // namespace vex::vexinstall
