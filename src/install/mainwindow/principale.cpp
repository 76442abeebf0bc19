/*
 * Builds and runs the main window of install. Its page control has hidden tabs and shows either
 * the installation picture, whose hot zone opens the registration wizard, or the uninstallation
 * page with its Désinstaller button. FormCreate chooses the mode once, from
 * EstSupportInstallation, and stores it in the shared configuration. After that, FormActivate
 * moves an uninstallation run to its page whenever the window is shown or activated. The result of
 * each path is kept in issue_, with outcomes merged across wizard runs by issueSuivante. fin_
 * marks that the job has ended, so the window closes instead of showing again.
 */
#include "install/mainwindow/principale.h"

#include "install/core/Erreurs.h"
#include "install/core/UConfig.h"
#include "install/core/ULogger.h"
#include "install/core/dossier_desinstallable.h"
#include "install/core/support_installation.h"
#include "install/mainwindow/desinstallation.h"
#include "install/network/ui/uProxyConfig.h"
#include "install/wizard/Deploiement.h"
#include "install/wizard/ui/dlgLicence.h"
#include "install/wizard/ui/images_installation.h"
#include "ui/desktop.h"
#include "ui/form_widgets.h"
#include "ui/page_control.h"
#include "ui/pump.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

// The widgets are first laid out at the wide width; FormCreate then fixes the window at
// kLargeurMin.
constexpr int kLargeurMise = 1199;
constexpr int kLargeurMin = 731;
constexpr int kHauteur = 561;
constexpr int kHauteurImage = 489;

QFont gras(QFont police, int taille)
{
    police.setBold(true);
    police.setPointSize(taille);
    return police;
}

} // namespace

// Forwards mouse moves and presses, in the label's own coordinates, to the two callbacks. Tracking
// is on so that moves arrive with no button pressed.
ImageInstallation::ImageInstallation(
    QWidget* parent, std::function<void(QPoint)> survol, std::function<void(QPoint)> appui)
    : QLabel(parent)
    , survol_(std::move(survol))
    , appui_(std::move(appui))
{
    setMouseTracking(true);
}

void ImageInstallation::mouseMoveEvent(QMouseEvent* event)
{
    if (survol_ && isVisible())
        survol_(event->position().toPoint());
    // Moves still reach QLabel; presses, below, are not passed on.
    QLabel::mouseMoveEvent(event);
}

void ImageInstallation::mousePressEvent(QMouseEvent* event)
{
    // Events that arrive while the label is hidden are not forwarded.
    if (appui_ && isVisible())
        appui_(event->position().toPoint());
}

// Eight dots, each turned 45° from the last. Every 90 ms the timer moves the brightest step on,
// modulo 8, and repaints.
Animation::Animation(QWidget* parent)
    : QWidget(parent)
    , minuterie_(new QTimer(this))
{
    minuterie_->setInterval(90);
    connect(minuterie_, &QTimer::timeout, this, [this] {
        etape_ = (etape_ + 1) % 8;
        update();
    });
}

void Animation::demarrer()
{
    minuterie_->start();
}

void Animation::arreter()
{
    minuterie_->stop();
}

bool Animation::enCours() const
{
    return minuterie_->isActive();
}

void Animation::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.translate(width() / 2.0, height() / 2.0);
    peintre.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        // Age is how many steps dot i is behind the current step. With etape_ at 2, dot 2 has age
        // 0 (alpha 255), dot 1 age 1 (227) and dot 3 age 7 (59), which gives a fading trail.
        const int age = (etape_ - i + 8) % 8;
        peintre.setBrush(QColor(28, 86, 150, 255 - age * 28));
        peintre.drawEllipse(QPointF(0, -5.5), 1.8, 1.8);
        peintre.rotate(45);
    }
}

// config_ is the shared TConfig instance. construire must run before FormCreate, which moves and
// fills the widgets that construire creates.
TfmPrincipal::TfmPrincipal(platform::Platform& platform)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , platform_(platform)
    , config_(TConfig::Get())
    , proprietaire_(this)
{
    construire();
    FormCreate();
    // The window sees F4 before its controls do.
    qApp->installEventFilter(this);
}

TfmPrincipal::~TfmPrincipal() = default;

void TfmPrincipal::construire()
{
    setObjectName(u"fmPrincipal"_s);
    setWindowTitle(u"Installation Chronalis"_s);
    setFont(QFont(u"Tahoma"_s, 8));
    ui::fillWhite(this);
    resize(kLargeurMise, kHauteur);

    // The tabs are added in order: the empty tbsUnInstall, installation, then uninstallation.
    // FormCreate and FormActivate choose among them by widget.
    pgLogiciels = new ui::PageControl(this);
    pgLogiciels->setObjectName(u"pgLogiciels"_s);
    pgLogiciels->setGeometry(0, 0, kLargeurMise, kHauteur);

    tbsUnInstall = new QWidget;
    tbsUnInstall->setObjectName(u"tbsUnInstall"_s);
    QWidget* pnlUnInstall = ui::whitePanel(tbsUnInstall, QRect(0, 0, 537, kHauteurImage));
    pnlUnInstall->setObjectName(u"pnlUnInstall"_s);
    pgLogiciels->addTab(tbsUnInstall, u"tbsUnInstall"_s);
    pgLogiciels->addTab(construireInstall(), u"tbsInstall"_s);
    pgLogiciels->addTab(construireDesinstal(), u"tbsDesinstal"_s);

    // tbsDesinstal exists only once construireDesinstal has run, two lines above; the progress
    // panel sits near the bottom of that page.
    PnAnalysePP = new QWidget(tbsDesinstal);
    PnAnalysePP->setObjectName(u"PnAnalysePP"_s);
    PnAnalysePP->setGeometry(0, 404, 532, 62);
    PnAnalysePP->setAutoFillBackground(true);
    PnAnalysePP->setStyleSheet(u"#PnAnalysePP { border: 1px solid #9aa6b2; background: white; }"_s);
    AniAnalyse = new Animation(PnAnalysePP);
    AniAnalyse->setObjectName(u"AniAnalyse"_s);
    AniAnalyse->setGeometry(10, 8, 16, 16);
    MemoAnalysePP = new QPlainTextEdit(PnAnalysePP);
    MemoAnalysePP->setObjectName(u"MemoAnalysePP"_s);
    MemoAnalysePP->setGeometry(34, 4, 492, 54);
    MemoAnalysePP->setReadOnly(true);
    MemoAnalysePP->setFrameShape(QFrame::NoFrame);
    MemoAnalysePP->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette rouge = MemoAnalysePP->palette();
    rouge.setColor(QPalette::Text, Qt::red);
    MemoAnalysePP->setPalette(rouge);
    PnAnalysePP->hide();

    pnBoutons = ui::whitePanel(this, QRect(0, 499, 727, 56));
    pnBoutons->setObjectName(u"pnBoutons"_s);
    auto* trait = new QFrame(pnBoutons);
    trait->setGeometry(0, 0, 727, 2);
    trait->setFrameShape(QFrame::HLine);
    trait->setFrameShadow(QFrame::Sunken);
    lblVersion = new QLabel(pnBoutons);
    lblVersion->setObjectName(u"lblVersion"_s);
    lblVersion->setGeometry(12, 20, 60, 16);
    QPalette gris = lblVersion->palette();
    gris.setColor(QPalette::WindowText, QColor(110, 110, 110));
    lblVersion->setPalette(gris);
    lblVersion->hide();
    // autoDefault is off, so Enter does not press whichever button last had the focus.
    auto bouton = [this](const QString& nom, const QString& texte, int gauche) {
        auto* button = new QPushButton(texte, pnBoutons);
        button->setObjectName(nom);
        button->setGeometry(gauche, 15, 100, 26);
        button->setAutoDefault(false);
        return button;
    };
    btProxy = bouton(u"btProxy"_s, u"&Proxy ..."_s, 80);
    btSupprCoord = bouton(u"btSupprCoord"_s, u"&Coordonnées ..."_s, 403);
    btdesinstal = bouton(u"btdesinstal"_s, u"&Désinstaller"_s, 511);
    btAnnuler = bouton(u"btAnnuler"_s, u"&Fermer"_s, 619);
    btSupprCoord->hide();
    btdesinstal->hide();
    connect(btProxy, &QPushButton::clicked, this, [this] { btProxyClick(); });
    connect(btSupprCoord, &QPushButton::clicked, this, [this] { btSupprCoordClick(); });
    connect(btdesinstal, &QPushButton::clicked, this, [this] { btdesinstalClick(); });
    // Fermer only closes the window: issue_ keeps whatever outcome it already holds.
    connect(btAnnuler, &QPushButton::clicked, this, [this] { close(); });
}

QWidget* TfmPrincipal::construireInstall()
{
    tbsInstall = new QWidget;
    tbsInstall->setObjectName(u"tbsInstall"_s);
    QWidget* panneau = ui::whitePanel(tbsInstall, QRect(0, 0, kLargeurMin, kHauteurImage));
    panneau->setObjectName(u"pnlInstall"_s);
    // The callbacks drive the cursor and the click test against the hidden zone label.
    ImgInstallation = new ImageInstallation(
        panneau, [this](QPoint point) { ImgInstallationMouseMove(point); },
        [this](QPoint point) { ImgInstallationMouseDown(point); });
    ImgInstallation->setObjectName(u"ImgInstallation"_s);
    ImgInstallation->setGeometry(0, 0, kLargeurMin, kHauteurImage);
    ImgInstallation->setPixmap(images::imageInstallation(config_.NomLogiciel()));
    // Never shown: only its geometry is used, as the clickable zone that DansZoneInstallation
    // tests.
    pnlPnlDummyInstall = new QLabel(u"install"_s, ImgInstallation);
    pnlPnlDummyInstall->setObjectName(u"pnlPnlDummyInstall"_s);
    pnlPnlDummyInstall->setGeometry(507, 172, 91, 89);
    pnlPnlDummyInstall->hide();
    return tbsInstall;
}

QWidget* TfmPrincipal::construireDesinstal()
{
    tbsDesinstal = new QWidget;
    tbsDesinstal->setObjectName(u"tbsDesinstal"_s);
    ui::whitePanel(tbsDesinstal, QRect(0, 0, kLargeurMin, kHauteurImage));

    auto* entete = new QLabel(tbsDesinstal);
    entete->setObjectName(u"imgEnteteDesinst"_s);
    entete->setGeometry(0, 0, 541, 58);
    entete->setPixmap(images::imageEnteteDesinstallation(541, 58));
    lbLogiciel = new QLabel(u"Désinstallation de ?"_s, tbsDesinstal);
    lbLogiciel->setObjectName(u"lbLogiciel"_s);
    lbLogiciel->setGeometry(16, 16, 380, 24);
    lbLogiciel->setFont(gras(font(), 12));

    auto* cote = new QLabel(tbsDesinstal);
    cote->setObjectName(u"imgCoteDesinst"_s);
    cote->setGeometry(541, 0, kLargeurMin - 541, kHauteurImage);
    cote->setPixmap(images::imageCoteDesinstallation(kLargeurMin - 541, kHauteurImage));

    pnTxtDesinst = ui::whitePanel(tbsDesinstal, QRect(1, 58, 539, 344));
    pnTxtDesinst->setObjectName(u"pnTxtDesinst"_s);
    auto* avertissement = new QLabel(
        u"Dès que vous aurez cliqué sur \"Désinstaller\", votre logiciel sera inutilisable."_s,
        pnTxtDesinst);
    avertissement->setObjectName(u"Label18"_s);
    avertissement->setGeometry(10, 40, 519, 40);
    avertissement->setAlignment(Qt::AlignCenter);
    avertissement->setWordWrap(true);
    avertissement->setFont(gras(font(), 9));
    RichEdit1 = new QTextEdit(pnTxtDesinst);
    RichEdit1->setObjectName(u"RichEdit1"_s);
    RichEdit1->setGeometry(10, 110, 527, 140);
    RichEdit1->document()->setDocumentMargin(0);
    RichEdit1->setReadOnly(true);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->setPlainText(u"Toutefois, le dossier contenant le logiciel désinstallé n'est pas "
                            "supprimé de votre ordinateur,\net vos fichiers de travail sont "
                            "intégralement conservés.\n\n\nCliquez sur \"Désinstaller\" pour "
                            "démarrer la désinstallation."_s);
    return tbsDesinstal;
}

void TfmPrincipal::FormCreate()
{
    setFixedSize(kLargeurMin, kHauteur);
    pgLogiciels->setGeometry(0, 0, kLargeurMin, kHauteur);

    const QString programme = config_.GetRepertoireProgramme();
    const bool media = EstSupportInstallation(platform_, programme);
    // The mode goes into the shared configuration before anything reads IsInstallation.
    config_.SetDesinstallation(!media);

    PnAnalysePP->move(8, PnAnalysePP->y());
    pnBoutons->move(4, pnBoutons->y());
    pgLogiciels->tabBar()->hide();
    // An installed folder first shows the empty tbsUnInstall page, until FormActivate switches to
    // tbsDesinstal.
    pgLogiciels->setCurrentWidget(media ? tbsInstall : tbsUnInstall);
    lblVersion->setText(u"v. 2.4"_s);
    lblVersion->show();

    // log.conf is opened in the program folder. If this fails, the error is shown and the start-up
    // log line is skipped, but the window still opens.
    try {
        SetLogger(std::make_unique<TLogger>(programme + u"log.conf"_s));
    } catch (const std::exception& erreur) {
        fenetre_.error(MessageErreur(erreur));
        return;
    }
    Journaliser(u"InitialiseLogger"_s, u"Démarrage de install.exe dans "_s + programme);
}

bool TfmPrincipal::event(QEvent* event)
{
    // Runs on every activation, not just the first, so the uninstall page is restored after a
    // dialog or another window had the focus.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

void TfmPrincipal::showEvent(QShowEvent* event)
{
    // Placed by the program, not by the system: centred on the screen, once.
    if (!place_) {
        place_ = true;
        if (QScreen* ecran = QGuiApplication::primaryScreen())
            move(ecran->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
    FormActivate();
}

void TfmPrincipal::FormActivate()
{
    // The installation mode keeps the picture page.
    if (config_.IsInstallation())
        return;
    pgLogiciels->setCurrentWidget(tbsDesinstal);
    // The page asks the user to click "Désinstaller": its buttons show with it.
    if (btdesinstal->isHidden() && !fin_)
        preparerPageDesinstallation();
}

void TfmPrincipal::preparerPageDesinstallation()
{
    btSupprCoord->show();
    btdesinstal->show();
    btdesinstal->setEnabled(true);
    pnTxtDesinst->show();
    // FStrLogDesinstall holds the executable name, which the title and both confirmation texts
    // use.
    FStrLogDesinstall = config_.ExeName();
    lbLogiciel->setText(u"Désinstallation de "_s + FStrLogDesinstall);
}

bool TfmPrincipal::eventFilter(QObject* watched, QEvent* event)
{
    // A key nobody takes travels up to each parent and through this filter again: the window
    // sees it where it first arrives, as the widget the window gives its keys to.
    if (event->type() == QEvent::KeyPress && watched == destinataireDesTouches()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4
        && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
        FormShortCut();
    return false; // the key goes on to its normal effect
}

QObject* TfmPrincipal::destinataireDesTouches()
{
    if (QWidget* saisie = QWidget::keyboardGrabber())
        return saisie->window() == this ? saisie : nullptr;
    // Keys go to the focus widget, or to the window itself when nothing has the focus.
    return focusWidget() != nullptr ? focusWidget() : this;
}

void TfmPrincipal::FormShortCut()
{
    // Texts that GetRepertoireSysteme reports along the way are shown as plain OK boxes before the
    // result.
    const QString systeme = config_.GetRepertoireSysteme(
        [this](const QString& texte) {
            fenetre_.show({ MessageIcon::None, texte, MessageButtons::Ok, {} });
        },
        platform_);
    fenetre_.inform(u"Répertoire système: "_s + systeme);
}

bool TfmPrincipal::DansZoneInstallation(QPoint point) const
{
    const QRect zone = pnlPnlDummyInstall->geometry();
    // Both edges are included: for the zone at (507, 172) with size 91×89, x runs from 507 to 598
    // and y from 172 to 261.
    return zone.left() <= point.x() && point.x() <= zone.left() + zone.width()
        && zone.top() <= point.y() && point.y() <= zone.top() + zone.height();
}

void TfmPrincipal::ImgInstallationMouseMove(QPoint point)
{
    if (DansZoneInstallation(point))
        ImgInstallation->setCursor(Qt::PointingHandCursor);
    else
        ImgInstallation->setCursor(Qt::ArrowCursor);
}

void TfmPrincipal::ImgInstallationMouseDown(QPoint point)
{
    if (DansZoneInstallation(point))
        SbtCHRClick();
}

void TfmPrincipal::ouvrirAssistant(bool modification)
{
    // The wizard's results are read before reset destroys it. A details correction (modification
    // true) returns before issue_ is touched.
    auto assistant = std::make_unique<TfmEnregistrement>(this, platform_);
    assistant->move(geometry().left() + 4, geometry().top() + 30);
    assistant->blModifCoord = modification;
    const int resultat = assistant->exec();
    const bool copieEchouee = assistant->CopieEchouee();
    const bool emplacementEcrit = assistant->EmplacementEnregistre();
    assistant.reset();
    if (modification)
        return;
    if (resultat != QDialog::Accepted) {
        // A cancelled or failed wizard is merged with the earlier outcome, so an earlier failure
        // is not replaced by Annule.
        issue_ = issueSuivante(issue_, copieEchouee ? Issue::CopieEchouee : Issue::Annule);
        return;
    }
    const QDir installe(config_.DossierInstall());
    const QString centre = installe.filePath(u"vexinstall.exe"_s);
    // Checked even after the wizard was accepted: a failed copy ends the run without starting the
    // download centre.
    if (!config_.CopieFichierOk()) {
        issue_ = Issue::CopieEchouee;
        fenetre_.error(textes::ProblemeCopie + config_.DossierInstall());
        return;
    }
    // Termine first, then downgraded. An unsaved location gives DroitsInsuffisants, but the centre
    // is still started. A failed start overrides either with CopieEchouee.
    issue_ = Issue::Termine;
    if (!emplacementEcrit) {
        issue_ = Issue::DroitsInsuffisants;
        fenetre_.error(textes::EmplacementNonEnregistre);
    }
    // The download centre installs the product itself: without it the job is not done. It
    // looks up nothing in the folder the installer was started from.
    if (!ui::Shell::get().open(centre, {}, installe.path())) {
        issue_ = Issue::CopieEchouee;
        fenetre_.error(textes::CentreNonDemarre.arg(QDir::toNativeSeparators(centre)));
    }
    // fin_ stops SbtCHRClick from showing the window again, and stops FormActivate from preparing
    // the uninstall page.
    fin_ = true;
    close();
}

void TfmPrincipal::SbtCHRClick()
{
    // The details are read on every click, even in uninstall mode, where nothing more happens.
    config_.CoordonneesEtablissement().LireCoordonnees(platform_);
    if (!config_.IsInstallation())
        return;
    // The window is hidden while the wizard runs and comes back only if the job did not end.
    hide();
    ouvrirAssistant(false);
    if (!fin_)
        show();
}

void TfmPrincipal::btSupprCoordClick()
{
    const Message question { MessageIcon::Question,
        textes::ModificationCoordonnees.arg(FStrLogDesinstall), MessageButtons::YesNo, {} };
    if (fenetre_.show(question) != MessageAnswer::Yes)
        return;
    // The details page shows what is stored, so that a correction starts from it.
    config_.CoordonneesEtablissement().LireCoordonnees(platform_);
    ouvrirAssistant(true);
}

void TfmPrincipal::btProxyClick()
{
    OuvrirConfigurationProxy(this, platform_);
}

// Replaces the whole memo text with this one line.
void TfmPrincipal::memo(const QString& premiereLigne)
{
    MemoAnalysePP->setPlainText(premiereLigne);
}

void TfmPrincipal::btdesinstalClick()
{
    // Called again so the buttons and the title are set even if no activation has prepared them
    // yet.
    preparerPageDesinstallation();
    if (!fenetre_.confirm(textes::ConfirmationDesinstallation.arg(FStrLogDesinstall)))
        return;
    // After a refusal the details button stays, as the page is kept for another try.
    if (Desinstaller())
        btSupprCoord->hide();
}

bool TfmPrincipal::Desinstaller()
{
    memo(u"   "_s);
    PnAnalysePP->show();
    AniAnalyse->demarrer();
    memo(u" "_s);
    // With no product key name, nothing is removed: the code skips to the closing lines and
    // reports success.
    if (!config_.RegistreLogiciel().isEmpty()) {
        memo(u"   "_s);
        // Nothing is reported as done: the page stays for another try.
        auto refuser = [this](Issue issue, const QString& texte) {
            AniAnalyse->arreter();
            PnAnalysePP->hide();
            issue_ = issue;
            fenetre_.error(texte);
            return false;
        };
        // A copy of the product elsewhere must not take the installed one's key and details.
        if (const std::optional<RefusDesinstallation> refus
            = DossierNonDesinstallable(platform_, config_))
            return refuser(refus->issue, refus->texte);
        // Uses the default retry hint, which tells the user to click Désinstaller again.
        const QString echec = SupprimerInscription(platform_, config_);
        if (!echec.isEmpty())
            return refuser(Issue::DroitsInsuffisants, echec);
        MemoAnalysePP->appendPlainText(u"Mise à jour du système en cours ... "_s);
        // Lets the progress line paint before the shortcut deletion runs.
        ui::pumpEvents();
        // The list of deleted names is not used here, and a shortcut that cannot be deleted does
        // not fail the uninstallation.
        SupprimerRaccourcis(platform_, config_.GetRepertoireProgramme());
        btdesinstal->setEnabled(false);
        MemoAnalysePP->clear();
        fenetre_.show(
            { MessageIcon::Information, textes::DesinstallationReussie, MessageButtons::Ok, {} });
        // fin_ and Termine are set before close. Execution still continues to the closing lines
        // below, which write to the memo and stop the animation.
        fin_ = true;
        issue_ = Issue::Termine;
        close();
    }
    MemoAnalysePP->appendPlainText(u"Désinstallation terminée. Cliquez sur \"Précédent\"."_s);
    btdesinstal->setEnabled(false);
    AniAnalyse->arreter();
    return true;
}

} // namespace vex::install
