// The installation wizard of `install`: conditions, folder, establishment details, the
// installation itself and the finish page; in modify mode only the details page.
#pragma once

#include "platform/platform.h"
#include "ui/program_window.h"
#include "ui/window_bridge.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace vex::install {

class TConfig;
class TDeploiement;

class TfmEnregistrement : public QDialog {
    Q_OBJECT

public:
    enum Feuille { Bienvenue = 0, CLUF = 1, Coord = 2, DossInstall = 3, Install = 4, Fin = 5 };

    explicit TfmEnregistrement(
        QWidget* parent = nullptr, platform::Platform& platform = platform::current());
    ~TfmEnregistrement() override;

    // Set by the opener before showing: true opens the details page only.
    bool blModifCoord = false;

    void ActualiserPage();
    void ActualiserAcceptation();
    void InitialiserAcceptation();
    bool VerifierSaisie();
    void ValiderCoordonnees();
    void PreparerInstallation();
    void CopierFichiers();
    void TerminerInstallation();
    void AvancerDefilement();
    // Whether the folder may be taken: a fresh file can be created in it.
    bool dlgOuvrirCanClose(const QString& dossier);
    // Whether the last installation this wizard ran failed to copy the files.
    bool CopieEchouee() const { return copieEchouee_; }
    // Whether the last installation this wizard ran recorded its folder in the registry.
    bool EmplacementEnregistre() const { return emplacementEnregistre_; }

    // The window is left only through its buttons.
    void reject() override { }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void construire();
    QWidget* construireBienvenue();
    QWidget* construireCLUF();
    QWidget* construireCoord();
    QWidget* construireDossInstall();
    QWidget* construireInstall();
    QWidget* construireFin();
    void FormCreate();
    void FormShow();
    void btSuivantClick();
    void btPrecedentClick();
    void btAnnulerClick();
    void pgInstallChange();
    void lblLinkCGVClick();
    void Button2Click();
    void tmProgressTimer();
    void selectionner(int feuille);
    void montrerCoordonnees();

    platform::Platform& platform_;
    TConfig& config_;
    ui::ProgramWindow proprietaire_;
    ui::WindowBridge fenetre_;
    bool montre_ = false;
    bool emplacementEnregistre_ = true;
    bool copieEchouee_ = false;
    std::unique_ptr<TDeploiement> deploiement_;

    QTabWidget* pgInstall = nullptr;
    QPushButton* btPrecedent = nullptr;
    QPushButton* btSuivant = nullptr;
    QPushButton* btAnnuler = nullptr;
    // Sheet 0
    QLabel* lbNomLogiciel = nullptr;
    QLabel* lbAssistProduit = nullptr;
    // Sheet 1
    QLabel* lblLinkCGV = nullptr;
    QRadioButton* rbOK = nullptr;
    QRadioButton* rbPasOK = nullptr;
    // Sheet 2
    QLineEdit* edNom = nullptr;
    QLineEdit* edAdr = nullptr;
    QLineEdit* edCdPost = nullptr;
    QLineEdit* edVille = nullptr;
    QLineEdit* edNum = nullptr;
    QLineEdit* edTel = nullptr;
    QLineEdit* edfax = nullptr;
    QLineEdit* edmail = nullptr;
    // Sheet 3
    QLabel* lbDossInstall = nullptr;
    QLineEdit* edDossInstall = nullptr;
    QPushButton* Button2 = nullptr;
    // Sheet 4
    QLabel* lbAvancInstall = nullptr;
    QProgressBar* pgbInstall = nullptr;
    QLabel* pnDefil = nullptr;
    QTimer* tmProgress = nullptr;
    // Sheet 5
    QLabel* lbFinInstall = nullptr;
    QLabel* Label25 = nullptr;
    QLabel* Label26 = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* Label27 = nullptr;
    QWidget* pnconsult = nullptr;
};

} // namespace vex::install
