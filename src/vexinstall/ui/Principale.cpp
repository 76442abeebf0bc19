/*
 * Runs the download centre's window. It builds the five stacked pages, connects their controls to
 * slots, and passes each version query, download and installation to the DownloadCentre member,
 * together with the window bridge. Start-up runs from the constructor through FormCreate: read the
 * product, show the window, query the version, then maybe open a page. Three flags share the
 * slots' state: occupe_ is set by Busy during a blocking step, finDemandee_ once quitting is
 * queued, and fermeture_ once the window closes. libre() refuses a new action while any of the
 * three is set. Function keys reach FormKeyDown through an application-wide event filter.
 */
#include "vexinstall/ui/Principale.h"

#include "platform/platform.h"
#include "ui/clickable_label.h"
#include "ui/desktop.h"
#include "ui/form_widgets.h"
#include "ui/messages.h"
#include "ui/pump.h"
#include "vexinstall/package_installation.h"
#include "vexinstall/ui/download_page.h"
#include "vexinstall/ui/manual_pages.h"
#include "vexinstall/ui/style.h"
#include "vexinstall/ui/welcome_page.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

// Blinked by Timer1 in both progress labels once an installation has finished.
const QString kInstallationReussie = u"Installation réussie ! Vous pouvez fermer cette fenêtre."_s;

// The hourglass for the length of a blocking step.
class WaitCursor {
public:
    // Override cursors stack in Qt. Each push here is matched by one restore in the destructor, so
    // nested scopes and early returns leave the cursor as it was.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Marks the window busy for the length of a step.
class Busy {
public:
    // The flag is cleared at the end rather than restored, so only the outermost step of a
    // sequence should hold a Busy on it.
    explicit Busy(bool& flag)
        : flag_(flag)
    {
        flag_ = true;
    }
    ~Busy() { flag_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool& flag_;
};

void montrerTexte(QLabel* label, const QString& text)
{
    label->setText(text);
    // The tooltip repeats the text so that a path or address cut off by the fixed window width can
    // still be read in full.
    label->setToolTip(text);
}

} // namespace

TfmPrincipale::TfmPrincipale(const QString& parameter, const QString& programFolder,
    const Settings& settings, platform::Platform& platform, QWidget* parent)
    : QWidget(parent)
    , centre_(programFolder, settings, platform)
    , bridge_({}, [this] { return fermeture_; })
{
    setObjectName(u"fmPrincipale"_s);
    setWindowTitle(u"Centre de téléchargement"_s);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(629, 384);
    ui::fillWhite(this);

    pgEtapes = vexinstall::style::named(new QStackedWidget(this), u"pgEtapes"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(pgEtapes);
    // The pages are created without a parent; addWidget below reparents them to pgEtapes, which
    // then owns and deletes them.
    accueil_ = new WelcomePage;
    complete_ = new DownloadPage(DownloadPage::fullPackage());
    miseAJour_ = new DownloadPage(DownloadPage::update());
    secoursComplete_ = new FullManualPage;
    secoursSV_ = new UpdateManualPage;
    odParcourir = new QObject(this);
    odParcourir->setObjectName(u"odParcourir"_s);
    reImpression = vexinstall::style::named(new QTextEdit(this), u"reImpression"_s);
    reImpression->hide();
    // The order of addition must match the Page enum: the welcome page is 0, full package 1,
    // update 2, full manual 3, update manual 4.
    for (QWidget* page : std::initializer_list<QWidget*> {
             accueil_, complete_, miseAJour_, secoursComplete_, secoursSV_ })
        pgEtapes->addWidget(page);
    montrerTexte(
        secoursComplete_->lbCheminRepCopie, QDir::toNativeSeparators(centre_.programFolder()));

    connect(accueil_->btEtape1, &QPushButton::clicked, this, &TfmPrincipale::btEtape1Click);
    connect(complete_->downloadButton, &QPushButton::clicked, this,
        &TfmPrincipale::btInstallCompleteClick);
    connect(
        miseAJour_->downloadButton, &QPushButton::clicked, this, &TfmPrincipale::btInstallSVClick);
    connect(complete_->progressLabel, &ui::ClickableLabel::clicked, this,
        &TfmPrincipale::lbProgressionClick);
    connect(miseAJour_->progressLabel, &ui::ClickableLabel::clicked, this,
        &TfmPrincipale::lbProgressionSVClick);
    connect(complete_->continueButton, &QPushButton::clicked, this,
        &TfmPrincipale::btSuiteManuelleClick);
    connect(miseAJour_->continueButton, &QPushButton::clicked, this,
        &TfmPrincipale::btSuiteManuelleSVClick);
    connect(secoursComplete_->btTelechargerSecours, &QPushButton::clicked, this,
        &TfmPrincipale::btTelechargerSecoursClick);
    connect(secoursComplete_->btInstallerSecours, &QPushButton::clicked, this,
        &TfmPrincipale::btInstallerSecoursClick);
    connect(
        secoursSV_->btParcourirSV, &QPushButton::clicked, this, &TfmPrincipale::btParcourirSVClick);
    connect(secoursSV_->btInstallSVManuelle, &QPushButton::clicked, this,
        &TfmPrincipale::btInstallSVManuelleClick);
    connect(secoursSV_->lbImprimerProcedureSV, &ui::ClickableLabel::clicked, this,
        &TfmPrincipale::lbImprimerSvClick);
    connect(secoursSV_->imgImprimer, &ui::ClickableLabel::clicked, this,
        &TfmPrincipale::lbImprimerSvClick);

    Timer1 = vexinstall::style::named(new QTimer(this), u"Timer1"_s);
    // Every 900 ms the timer toggles some labels between their text and empty, which makes them
    // blink.
    Timer1->setInterval(900);
    connect(Timer1, &QTimer::timeout, this, &TfmPrincipale::Timer1Timer);
    Timer1->start();

    // The function keys work on every page, whichever control has the focus.
    qApp->installEventFilter(this);

    // Start-up comes last so that every widget and connection exists before it may show the window
    // or queue the quit.
    FormCreate(parameter);
}

TfmPrincipale::~TfmPrincipale()
{
    // Stops the application-wide filter from calling into this window once it is destroyed.
    qApp->removeEventFilter(this);
}

void TfmPrincipale::FormCreate(const QString& parameter)
{
    AutoriserPareFeu(centre_.platform(), centre_.programFolder());
    // Relative paths opened after this resolve against the program folder.
    QDir::setCurrent(centre_.programFolder());
    centre_.TrouverDossierProgramFiles();
    pgEtapes->setCurrentIndex(PageAccueil);

    // An unset optional in the mode leaves that radio button's enabled state as built; exactly one
    // of the two radio buttons ends up checked.
    StartMode mode = startModeFor(parameter);
    if (mode.completEnabled)
        accueil_->rbLogicielComplet->setEnabled(*mode.completEnabled);
    if (mode.miseAJourEnabled)
        accueil_->rbSousVersion->setEnabled(*mode.miseAJourEnabled);
    (mode.miseAJourChecked ? accueil_->rbSousVersion : accueil_->rbLogicielComplet)
        ->setChecked(true);
    centre_.blInstallationDepuisCD = mode.depuisCD;

    // On an unreadable descriptor this queues the quit, and the window is then not shown; the
    // version query below still runs.
    LireProduit();
    // On screen before the version query: a slow server never leaves the user with nothing.
    if (!finDemandee_) {
        show();
        // Pumping events lets the window paint before the blocking version query starts.
        ui::pumpEvents();
    }
    PreparerTelechargement(mode.ouvrirPage);
}

void TfmPrincipale::LireProduit()
{
    std::optional<QString> failure = centre_.LireProduit();
    // On failure the outcome is recorded, the error is shown and the quit is queued. The titles
    // are still applied, since quitting happens only later in the event loop.
    if (failure) {
        centre_.denouement = Denouement::ProduitIllisible;
        ui::error(*failure);
        TerminerApplication();
    }
    appliquerTitres();
    montrerTexte(secoursSV_->lbAdresseDLSV, centre_.strPageDLSV);
}

void TfmPrincipale::appliquerTitres()
{
    const PageTitles& titres = centre_.titres;
    // Each page label is paired with its caption; an empty caption keeps the page's built-in
    // title.
    const std::pair<QLabel*, const QString*> panels[]
        = { { accueil_->pnTitreLogiciel, &titres.pnTitreLogiciel },
              { complete_->title, &titres.pnTitreDL_complete },
              { secoursComplete_->pnTitreSECOURS_complete, &titres.pnTitreSECOURS_complete },
              { miseAJour_->title, &titres.pnTitreDL_SV },
              { secoursSV_->pnTitreSECOURS_SV, &titres.pnTitreSECOURS_SV } };
    for (const auto& [panel, caption] : panels)
        if (!caption->isEmpty())
            panel->setText(*caption);
}

void TfmPrincipale::PreparerTelechargement(bool lancer)
{
    // Both download pages are reset before each query, so no version or progress from an earlier
    // query remains.
    complete_->reset();
    miseAJour_->reset();

    const QString cle = centre_.CleRequete();
    {
        // Busy makes libre() false during the query, so a click or key delivered meanwhile does
        // nothing; both guards end at the closing brace.
        Busy busy(occupe_);
        WaitCursor hourglass;
        centre_.LireInfosVersion(cle, centre_._strVersionForte, bridge_);
    }
    appliquerTitres();

    centre_.AppliquerTableProduits();
    // At start-up `lancer` comes from the start mode; the step-1 button always passes true, which
    // opens the page matching the checked radio button.
    if (lancer) {
        if (accueil_->rbLogicielComplet->isChecked())
            AfficherPageComplete();
        else
            AfficherPageMiseAJour();
    }
}

void TfmPrincipale::AfficherPageComplete()
{
    pgEtapes->setCurrentIndex(PageComplete);
    complete_->showVersion(centre_.strVersionLogiciel, centre_.strDateLogiciel);
    centre_.ChoisirPaquetComplet();
    // A package is installed at once only in CD mode (set at start-up or by F5), when the local
    // package file exists and no other step runs; otherwise the page waits for the download
    // button.
    if (!centre_.blInstallationDepuisCD || !QFileInfo::exists(centre_.FFichierINSTALL_LOCAL)
        || !libre())
        return;
    // A package already in the program folder is installed at once.
    Busy busy(occupe_);
    complete_->downloadButton->setEnabled(false);
    // The bar is shown full (100 of 100) because nothing is downloaded: the package is already on
    // disk.
    complete_->bar->setMaximum(100);
    complete_->bar->setValue(100);
    complete_->bar->setVisible(true);
    bool installed = false;
    {
        WaitCursor hourglass;
        installed = centre_.InstallerPaquetPresent(bridge_, *complete_);
    }
    // On success the quit is queued; on a refusal the bar and the download button are reset for a
    // normal download.
    if (installed) {
        TerminerApplication();
        return;
    }
    // Refused: the page has said why; a download may follow.
    complete_->bar->setValue(0);
    complete_->downloadButton->setEnabled(true);
}

void TfmPrincipale::AfficherPageMiseAJour()
{
    pgEtapes->setCurrentIndex(PageMiseAJour);
    miseAJour_->showVersion(centre_.strVersionLogiciel, centre_.strDateLogiciel);
    centre_.ChoisirPaquetMiseAJour();
}

void TfmPrincipale::btEtape1Click()
{
    if (libre())
        PreparerTelechargement(true);
}

void TfmPrincipale::btInstallCompleteClick()
{
    if (!libre())
        return;
    Busy busy(occupe_);
    complete_->downloadButton->setEnabled(false);
    IssueTelechargement issue;
    {
        WaitCursor hourglass;
        issue = centre_.TelechargerPaquet(true, bridge_, *complete_);
    }
    // If the window was closed during the transfer, the slot stops without a message or an
    // installation.
    if (fermeture_)
        return;
    // issue.panneau decides whether the page shows a warning; issue.invitation goes with it to the
    // page.
    if (!issue.reussi) {
        if (issue.panneau)
            complete_->showWarning(issue.message, issue.invitation);
        return;
    }
    {
        WaitCursor hourglass;
        centre_.InstallerComplet(bridge_);
    }
    // The program ends after the installation step whatever that step did; its result is not
    // checked here.
    TerminerApplication();
}

void TfmPrincipale::btInstallSVClick()
{
    if (!libre())
        return;
    Busy busy(occupe_);
    miseAJour_->downloadButton->setEnabled(false);
    // The file name is put on the manual page before the transfer, so it is already filled in if
    // the download fails.
    montrerTexte(secoursSV_->lbNomFichierDLSV, centre_.FFichierDL);
    IssueTelechargement issue;
    {
        WaitCursor hourglass;
        issue = centre_.TelechargerPaquet(false, bridge_, *miseAJour_);
    }
    if (fermeture_)
        return;
    if (!issue.reussi) {
        if (issue.panneau)
            miseAJour_->showWarning(issue.message, issue.invitation);
        if (issue.invitation) {
            // The manual procedure names the interactive update package.
            montrerTexte(secoursSV_->lbAdresseDLSV, centre_.AdressePaquet());
            montrerTexte(secoursSV_->lbNomFichierDLSV, centre_.FFichierDL);
        }
        return;
    }
    {
        WaitCursor hourglass;
        centre_.InstallerMiseAJour(bridge_);
    }
    TerminerApplication();
}

void TfmPrincipale::Timer1Timer()
{
    // Each tick switches a label between the text and empty, so the text shows for 900 ms and then
    // hides for 900 ms.
    auto basculer = [](QLabel* label, const QString& text) {
        label->setText(label->text().isEmpty() ? text : QString());
    };
    basculer(secoursSV_->lbImprimerProcedureSV, printProcedureText());
    if (centre_.blInstallationTerminee) {
        basculer(complete_->progressLabel, kInstallationReussie);
        basculer(miseAJour_->progressLabel, kInstallationReussie);
    }
}

void TfmPrincipale::lbProgressionClick()
{
    // Once the installation has finished, a click on the blinking label closes the window; before
    // that the click does nothing.
    if (centre_.blInstallationTerminee)
        close();
}

void TfmPrincipale::lbProgressionSVClick()
{
    if (centre_.blInstallationTerminee)
        close();
}

void TfmPrincipale::copierAdresse(const QString& text)
{
    // Any exception from the clipboard is swallowed, so a failed copy never stops the page switch
    // or message that follows.
    try {
        ui::Clipboard::get().setText(text);
    } catch (const std::exception&) {
        // The clipboard is a convenience: the address is also on screen.
    }
}

void TfmPrincipale::btSuiteManuelleClick()
{
    // The outcome is recorded as the manual procedure as soon as this page is opened.
    centre_.denouement = Denouement::ProcedureManuelle;
    copierAdresse(centre_.AdresseNavigateur());
    montrerTexte(
        secoursComplete_->lbCheminRepCopie, QDir::toNativeSeparators(centre_.programFolder()));
    pgEtapes->setCurrentIndex(PageSecoursComplete);
}

void TfmPrincipale::btTelechargerSecoursClick()
{
    // The browser needs the scheme the address is shown without.
    ui::Shell::get().open(u"http://"_s + centre_.AdresseNavigateur());
}

void TfmPrincipale::btInstallerSecoursClick()
{
    if (!libre())
        return;
    // The file is checked before Busy is taken; the message says where to copy the downloaded
    // file, using the folder shown on the page.
    if (!QFileInfo::exists(centre_.FFichierINSTALL_LOCAL)) {
        ui::error(u"Le fichier \""_s + QDir::toNativeSeparators(centre_.FFichierINSTALL_LOCAL)
            + u"\" n'a pas été trouvé.\nCopiez le fichier téléchargé \""_s + centre_.FFichierDL
            + u"\" dans le répertoire "_s + secoursComplete_->lbCheminRepCopie->text()
            + u"\npuis cliquez sur le bouton Installer."_s);
        return;
    }
    Busy busy(occupe_);
    bool installed = false;
    {
        WaitCursor hourglass;
        installed = centre_.InstallerSecours(bridge_);
    }
    if (installed)
        TerminerApplication();
}

void TfmPrincipale::btSuiteManuelleSVClick()
{
    centre_.denouement = Denouement::ProcedureManuelle;
    pgEtapes->setCurrentIndex(PageSecoursSV);
    copierAdresse(centre_.strPageDLSV);
}

void TfmPrincipale::btParcourirSVClick()
{
    // The update file name itself is the filter pattern, so the dialog lists only files with
    // exactly that name.
    odParcourir->setProperty("filter", u"Mise à jour ("_s + centre_.FFichierDL + u')');
    const QString chosen = ui::FileDialogs::get().openFileName(
        this, QString(), centre_.programFolder(), odParcourir->property("filter").toString());
    // A cancelled dialog returns empty text and keeps the earlier choice and the install button's
    // state.
    if (chosen.isEmpty())
        return;
    // The chosen path replaces the local package path, so the manual install runs the file where
    // the user picked it.
    centre_.FFichierINSTALL_LOCAL = chosen; // the file runs where it lies
    secoursSV_->btInstallSVManuelle->setEnabled(true);
}

void TfmPrincipale::btInstallSVManuelleClick()
{
    if (!libre())
        return;
    Busy busy(occupe_);
    bool installed = false;
    {
        WaitCursor hourglass;
        installed = centre_.InstallerMiseAJourManuelle(bridge_);
    }
    if (installed)
        TerminerApplication();
}

void TfmPrincipale::lbImprimerSvClick()
{
    // A label missing by name gives an empty line rather than a null dereference.
    auto caption = [this](const char* name) {
        auto* label = findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    };
    bool withPrinter = false;
    bool printed = false;
    {
        WaitCursor hourglass;
        QStringList lines;
        // Blank lines alternate with the procedure's steps; the address and file-name steps end
        // with the values currently on screen.
        lines << QString() << findChild<QWidget*>(u"gbProcManSV"_s)->property("title").toString()
              << QString() << caption("lbProcManSV1") << QString() << caption("lbProcManSV2")
              << QString() << caption("lbProcManSV4") + u' ' + secoursSV_->lbAdresseDLSV->text()
              << QString() << caption("lbProcManSV5") + u' ' + secoursSV_->lbNomFichierDLSV->text()
              << QString() << caption("lbProcManSV6") << QString() << caption("lbProcManSV7")
              << QString()
              << caption("lbProcManSV9") + u' ' + secoursSV_->btInstallSVManuelle->text();
        reImpression->setPlainText(lines.join(u'\n'));
        reImpression->document()->setMetaInformation(
            QTextDocument::DocumentTitle, u"Installation VEX"_s);
        ui::PrinterService& printer = ui::Printer::get();
        // With no default printer, no print is attempted, and the PDF offer comes after the cursor
        // has been restored.
        withPrinter = printer.hasDefaultPrinter();
        if (withPrinter)
            printed = printer.print(this, *reImpression->document());
    }
    // The questions and messages that follow come with the usual cursor.
    if (!withPrinter) {
        enregistrerProcedurePdf();
        return;
    }
    // Only a job that reached the printer is announced as sent.
    if (printed)
        ui::inform(u"La procédure a été envoyée à l'imprimante."_s);
    else
        ui::error(u"La procédure n'a pas pu être imprimée."_s);
}

void TfmPrincipale::enregistrerProcedurePdf()
{
    if (!ui::confirm(
            u"Aucune imprimante n'est installée sur cet ordinateur : la procédure ne "
            "peut pas être imprimée.\n\nVoulez-vous l'enregistrer dans un fichier PDF ?"_s))
        return;
    QString file = ui::FileDialogs::get().saveFileName(this, u"Enregistrer la procédure"_s,
        QDir::homePath() + u"/Procédure de mise à jour.pdf"_s, u"Document PDF (*.pdf)"_s);
    if (file.isEmpty())
        return;
    // ".pdf" is added when the suffix differs, ignoring case: "proc" becomes "proc.pdf", while
    // "proc.PDF" stays as it is.
    if (QFileInfo(file).suffix().compare(u"pdf"_s, Qt::CaseInsensitive) != 0)
        file += u".pdf"_s;
    if (ui::printToPdf(*reImpression->document(), file))
        ui::inform(u"La procédure a été enregistrée dans le fichier \""_s
            + QDir::toNativeSeparators(file) + u"\"."_s);
    else
        ui::error(u"Impossible d'enregistrer la procédure dans le fichier \""_s
            + QDir::toNativeSeparators(file) + u"\"."_s);
}

bool TfmPrincipale::FormKeyDown(int key)
{
    // Each form key returns true even when libre() is false, so the key is consumed without
    // acting.
    switch (key) {
    case Qt::Key_F4:
        if (libre()) {
            try {
                centre_.CreerRaccourci();
            } catch (const std::exception& error) {
                ui::error(u"Impossible de créer le raccourci sur le bureau ("_s
                    + QString::fromUtf8(error.what()) + u')');
            }
        }
        return true;
    case Qt::Key_F5:
        if (libre()) {
            // F5 forces CD mode, so AfficherPageComplete installs a package already in the program
            // folder if one is present.
            centre_.blInstallationDepuisCD = true;
            AfficherPageComplete();
        }
        return true;
    case Qt::Key_F10:
        if (libre())
            ui::inform(centre_.InformationsTechniques());
        return true;
    case Qt::Key_F8:
        if (libre()) {
            copierAdresse(centre_.AdresseNavigateur());
            ui::inform(
                u"Si le téléchargement automatique (FTP - port 21) ne fonctionne pas,\nvous "
                "pouvez lancer le téléchargement de secours (HTTP - port 80)\n\nLe fichier "_s
                + centre_.AdresseNavigateur()
                + u" va être maintenant téléchargé via votre navigateur par défaut.\n\nCliquez "
                  "sur \"OK\" pour lancer le téléchargement de secours."_s);
            btTelechargerSecoursClick();
        }
        return true;
    case Qt::Key_F9:
        if (libre())
            btSuiteManuelleClick();
        return true;
    default: return false;
    }
}

bool TfmPrincipale::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on widgets inside this window are handled; a dialog is a separate window,
    // so its keys pass through untouched.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key left unconsumed travels up to each parent and through this filter again: the
        // form's keys are consumed so that they act once.
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12 && !key->isAutoRepeat())
            return FormKeyDown(key->key());
    }
    // Every other event follows the base class's handling.
    return QWidget::eventFilter(watched, event);
}

void TfmPrincipale::TerminerApplication()
{
    finDemandee_ = true;
    // The call is queued, so the quit happens only when the event loop handles it. If this runs
    // during the constructor, before the loop starts, it waits until the loop runs.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TfmPrincipale::closeEvent(QCloseEvent* event)
{
    // A transfer running under a pumped loop stops at its next turn.
    fermeture_ = true;
    // The close is always accepted; fermeture_ is what lets a running step notice it.
    QWidget::closeEvent(event);
}

void TfmPrincipale::showEvent(QShowEvent* event)
{
    // Only the first show centres the window on the primary screen's available area; later shows
    // keep the window where it is.
    if (centrer_) {
        centrer_ = false;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

} // namespace vex::vexinstall
