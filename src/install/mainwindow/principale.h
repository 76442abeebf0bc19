// The main window of `install`: the install picture when started from the installation
// media, the uninstall page when started from an installed product's folder.
#pragma once

#include "common/exit_status.h"
#include "install/core/install_outcome.h"
#include "platform/platform.h"
#include "ui/program_window.h"
#include "ui/window_bridge.h"

#include <QLabel>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTimer;

namespace vex::install {

class TConfig;
class TfmEnregistrement;

// The picture whose install area starts the installation; it tells the window where the
// mouse is and where it was pressed.
class ImageInstallation final : public QLabel {
public:
    ImageInstallation(
        QWidget* parent, std::function<void(QPoint)> survol, std::function<void(QPoint)> appui);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void(QPoint)> survol_;
    std::function<void(QPoint)> appui_;
};

// The small turning sign of the uninstallation's progress panel.
class Animation final : public QWidget {
public:
    explicit Animation(QWidget* parent);
    void demarrer();
    void arreter();
    bool enCours() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* minuterie_;
    int etape_ = 0;
};

class TfmPrincipal : public QWidget {
    Q_OBJECT

public:
    explicit TfmPrincipal(platform::Platform& platform = platform::current());
    ~TfmPrincipal() override;

    // Whether a point of the install picture lies in the install area (bounds included).
    bool DansZoneInstallation(QPoint point) const;

    void SbtCHRClick();
    void btSupprCoordClick();
    void btdesinstalClick();
    void btProxyClick();
    void FormActivate();
    void FormShortCut();

    const QString& strLogDesinstall() const { return FStrLogDesinstall; }

    // What the program's exit says when this window closes now: success once installed (the
    // download centre started) or uninstalled; otherwise why the job is not done.
    ExitStatus statutSortie() const { return statutDe(issue_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void construire();
    QWidget* construireInstall();
    QWidget* construireDesinstal();
    void FormCreate();
    void preparerPageDesinstallation();
    // False when the product could not be unregistered: the page stays.
    bool Desinstaller();
    QObject* destinataireDesTouches();
    void ImgInstallationMouseMove(QPoint point);
    void ImgInstallationMouseDown(QPoint point);
    void ouvrirAssistant(bool modification);
    void memo(const QString& premiereLigne);

    platform::Platform& platform_;
    TConfig& config_;
    ui::ProgramWindow proprietaire_;
    ui::WindowBridge fenetre_;
    QString FStrLogDesinstall;
    bool fin_ = false;
    bool place_ = false;
    Issue issue_ = Issue::Annule;

    QTabWidget* pgLogiciels = nullptr;
    QWidget* tbsUnInstall = nullptr;
    QWidget* tbsInstall = nullptr;
    QWidget* tbsDesinstal = nullptr;
    ImageInstallation* ImgInstallation = nullptr;
    QWidget* pnlPnlDummyInstall = nullptr;
    QLabel* lbLogiciel = nullptr;
    QWidget* pnTxtDesinst = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QWidget* PnAnalysePP = nullptr;
    Animation* AniAnalyse = nullptr;
    QPlainTextEdit* MemoAnalysePP = nullptr;
    QWidget* pnBoutons = nullptr;
    QLabel* lblVersion = nullptr;
    QPushButton* btAnnuler = nullptr;
    QPushButton* btSupprCoord = nullptr;
    QPushButton* btdesinstal = nullptr;
    QPushButton* btProxy = nullptr;
};

namespace textes {
inline const QString ModificationCoordonnees = QStringLiteral(
    "Etes-vous sûr de vouloir modifier les coordonnées d'établissement pour le logiciel %1 "
    "?\r\rSi vous disposez d'une version réseau de ce logiciel, vous devrez refaire "
    "l'installation cliente sur chaque\rposte utilisateur de %1.\r\rEtes-vous sûr de vouloir "
    "continuer ?");
inline const QString ProblemeCopie
    = QStringLiteral("Un problème est survenu à la copie des fichiers dans ");
inline const QString CentreNonDemarre = QStringLiteral(
    "Le Centre de Téléchargement n'a pas pu être démarré :\r%1\r\rLancez-le depuis le dossier "
    "d'installation pour terminer la mise à jour de votre application.");
} // namespace textes

} // namespace vex::install
