// The download centre's window: five pages with hidden tabs, switched by the program.
#pragma once

#include "vexinstall/download_centre.h"

#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

namespace vex::vexinstall {

class ClickableLabel;

class TfmPrincipale : public QWidget {
    Q_OBJECT
public:
    // `parameter`: the first command-line parameter (empty when none). Runs the start-up at once.
    TfmPrincipale(const QString& parameter, const QString& programFolder, const Settings& settings,
        platform::Platform& platform, QWidget* parent = nullptr);
    ~TfmPrincipale() override;

    DownloadCentre& centre() { return centre_; }
    // The program is to end (the descriptor could not be read, or a sequence finished).
    bool finDemandee() const { return finDemandee_; }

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
    void Timer1Timer();
    void lbProgressionClick();
    void lbProgressionSVClick();

private:
    void FormCreate(const QString& parameter);
    // True for the keys of the form, which are then consumed.
    bool FormKeyDown(int key);
    void TerminerApplication();
    void appliquerTitres();

    QWidget* construirePageAccueil();
    QWidget* construirePageComplete();
    QWidget* construirePageMiseAJour();
    QWidget* construirePageSecoursComplete();
    QWidget* construirePageSecoursSV();

    DownloadCentre centre_;
    bool finDemandee_ = false;
    bool fermeture_ = false;
    bool centrer_ = true;

    QStackedWidget* pgEtapes = nullptr;
    QTimer* Timer1 = nullptr;
    // page 0
    QLabel* pnTitreLogiciel = nullptr;
    QRadioButton* rbLogicielComplet = nullptr;
    QRadioButton* rbSousVersion = nullptr;
    QPushButton* btEtape1 = nullptr;
    // page 1
    QLabel* pnTitreDL_complete = nullptr;
    QLabel* lbVersion = nullptr;
    QLabel* lbDate = nullptr;
    QPushButton* btInstallComplete = nullptr;
    QProgressBar* pbInstall = nullptr;
    ClickableLabel* lbProgression = nullptr;
    QLabel* Image13 = nullptr;
    QFrame* pnErreur = nullptr;
    QLabel* lbDetailErreur = nullptr;
    QLabel* lbDetailErreurSuite = nullptr;
    QPushButton* btSuiteManuelle = nullptr;
    // page 2
    QLabel* pnTitreDL_SV = nullptr;
    QLabel* lbVersionSV = nullptr;
    QLabel* lbDateSV = nullptr;
    QPushButton* btInstallSV = nullptr;
    QProgressBar* pbSV = nullptr;
    ClickableLabel* lbProgressionSV = nullptr;
    QLabel* Image3 = nullptr;
    QFrame* pnErreurSV = nullptr;
    QLabel* lbDetailErreurSV = nullptr;
    QLabel* lbDetailErreurSVSuite = nullptr;
    QPushButton* btSuiteManuelleSV = nullptr;
    // page 3
    QLabel* pnTitreSECOURS_complete = nullptr;
    QPushButton* btTelechargerSecours = nullptr;
    QLabel* lbCheminRepCopie = nullptr;
    QPushButton* btInstallerSecours = nullptr;
    // page 4
    QLabel* pnTitreSECOURS_SV = nullptr;
    ClickableLabel* lbImprimerProcedureSV = nullptr;
    QLabel* lbAdresseDLSV = nullptr;
    QLabel* lbNomFichierDLSV = nullptr;
    QPushButton* btParcourirSV = nullptr;
    QPushButton* btInstallSVManuelle = nullptr;
};

} // namespace vex::vexinstall
