// The download centre's window: five pages with hidden tabs, switched by the program.
#pragma once

#include "ui/window_bridge.h"
#include "vexinstall/download_centre.h"

#include <QWidget>

class QStackedWidget;
class QTextEdit;
class QTimer;

namespace vex::vexinstall {

class DownloadPage;
class FullManualPage;
class UpdateManualPage;
class WelcomePage;

class TfmPrincipale : public QWidget {
    Q_OBJECT
public:
    // `parameter`: the first command-line parameter (empty when none). Runs the start-up at
    // once; the window is on screen before the version query.
    TfmPrincipale(const QString& parameter, const QString& programFolder, const Settings& settings,
        platform::Platform& platform, QWidget* parent = nullptr);
    ~TfmPrincipale() override;

    DownloadCentre& centre() { return centre_; }
    // The program is to end (the descriptor could not be read, or a sequence finished).
    bool finDemandee() const { return finDemandee_; }
    // How the program ends, for the deployment tools that start it.
    ExitStatus statutSortie() const { return centre_.statut(); }

    void LireProduit();
    void PreparerTelechargement(bool lancer);
    void AfficherPageComplete();
    void AfficherPageMiseAJour();

    // Page indexes of the page control.
    enum Page { PageAccueil = 0, PageComplete, PageMiseAJour, PageSecoursComplete, PageSecoursSV };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void btEtape1Click();
    void btInstallCompleteClick();
    void btInstallSVClick();
    void Timer1Timer();
    void lbProgressionClick();
    void lbProgressionSVClick();
    void btSuiteManuelleClick();
    void btTelechargerSecoursClick();
    void btInstallerSecoursClick();
    void btSuiteManuelleSVClick();
    void btParcourirSVClick();
    void btInstallSVManuelleClick();
    void lbImprimerSvClick();

private:
    void FormCreate(const QString& parameter);
    // True for the keys of the form, which are then consumed.
    bool FormKeyDown(int key);
    void TerminerApplication();
    void appliquerTitres();
    void copierAdresse(const QString& text);
    // Without a printer, offers to keep the procedure as a PDF file instead.
    void enregistrerProcedurePdf();
    // No download, installation or key acts while one runs, nor once the program is to end.
    bool libre() const { return !occupe_ && !finDemandee_ && !fermeture_; }

    DownloadCentre centre_;
    ui::WindowBridge bridge_;
    bool finDemandee_ = false;
    bool fermeture_ = false;
    bool occupe_ = false;
    bool centrer_ = true;

    QStackedWidget* pgEtapes = nullptr;
    QTimer* Timer1 = nullptr;
    // The open-file dialog's settings ("filter"), replaced before each use; the dialog itself
    // is the desktop's.
    QObject* odParcourir = nullptr;
    // Never shown: holds the procedure while it is printed.
    QTextEdit* reImpression = nullptr;
    WelcomePage* accueil_ = nullptr;
    DownloadPage* complete_ = nullptr;
    DownloadPage* miseAJour_ = nullptr;
    FullManualPage* secoursComplete_ = nullptr;
    UpdateManualPage* secoursSV_ = nullptr;
};

} // namespace vex::vexinstall
