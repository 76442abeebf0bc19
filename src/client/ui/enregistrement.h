// The window of `client`: welcome, progress and end pages; the work is DeploiementClient's.
#pragma once

#include "client/etat_installation.h"
#include "common/exit_status.h"
#include "platform/platform.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace vex::client {

class TfmEnregistrement : public QDialog {
    Q_OBJECT

public:
    // `dossierInstall`: the folder `client` runs from, with its trailing separator.
    explicit TfmEnregistrement(const QString& dossierInstall,
        platform::Platform& platform = platform::current(), QWidget* parent = nullptr);

    // The folder of the running program, with its trailing separator.
    static QString dossierProgramme();

    // False when the descriptor could not be opened: the window must not be shown.
    bool identifie() const { return identifie_; }
    const EtatInstallation& etat() const { return etat_; }
    // How the program ends, for the deployment tools that start it.
    ExitStatus statutSortie() const { return statut_; }

    void MajBoutons();
    void LancerInstallation();
    void FaireDefiler();

    // The window is left only through its buttons.
    void reject() override { }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void btSuivantClick();
    void btPrecedentClick();
    void btAnnulerClick();
    void pgInstallChange();
    void tmProgressTimer();
    void fermer();
    void construire();

    platform::Platform& platform_;
    EtatInstallation etat_;
    bool identifie_ = false;
    bool montre_ = false;
    bool enCours_ = false;
    bool fermerApresInstallation_ = false;
    bool annule_ = false;
    ExitStatus statut_ = ExitStatus::SourceAbsent; // until the descriptor is read

    QTabWidget* pgInstall = nullptr;
    QWidget* tsBienvenue = nullptr;
    QWidget* tsInstall = nullptr;
    QWidget* tsFin = nullptr;
    QLabel* lbBienvenue = nullptr;
    QLabel* lbNomLogiciel = nullptr;
    QLabel* lbAssistProduit = nullptr;
    QLabel* lbInstLog = nullptr;
    QLabel* lbAvancInstall = nullptr;
    QLabel* lbFin = nullptr;
    QLabel* lbFinInstall = nullptr;
    QLabel* lbAucunProgramme = nullptr;
    QProgressBar* pgbInstall = nullptr;
    QLabel* pnDefil = nullptr;
    QPushButton* btPrecedent = nullptr;
    QPushButton* btSuivant = nullptr;
    QPushButton* btAnnuler = nullptr;
    QTimer* tmProgress = nullptr;
};

} // namespace vex::client
