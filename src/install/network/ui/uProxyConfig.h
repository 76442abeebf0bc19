// The proxy settings dialog of `install`: automatic detection or custom settings. It only
// shows and returns a TProxyData; its opener reads and stores the settings.
#pragma once

#include "install/network/proxy_settings_place.h"
#include "platform/platform.h"
#include "ui/window_bridge.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vex::install {

using common::TProxyData;

class TfrmProxyConfig : public QDialog {
    Q_OBJECT

public:
    explicit TfrmProxyConfig(
        QWidget* parent = nullptr, platform::Platform& platform = platform::current());

    void LoadConfig(const TProxyData& AConfig);
    TProxyData GetConfigProxyFromForm() const;

    void EnableProxyFields(bool a);
    void SetAutoDetectMode();
    void SetCustomMode();
    void LoadSystemSettings();

    // The selected item of rbMode: 0 automatic, 1 custom, -1 none.
    int modeSelectionne() const;

    // OK closes only on values the settings file can give back.
    void accept() override;

private:
    void FormCreate();
    void rbModeClick();
    void cbActiverProxyClick();
    void btDefautClick();
    void selectionnerMode(int index);

    platform::Platform& platform_;
    ui::WindowBridge fenetre_;

    QGroupBox* rbMode = nullptr;
    QButtonGroup* modes_ = nullptr;
    QRadioButton* rbDetection = nullptr;
    QRadioButton* rbPersonnalise = nullptr;
    QCheckBox* cbActiverProxy = nullptr;
    QGroupBox* gbCadreProxy = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* edProxyServeur = nullptr;
    QSpinBox* seProxyPort = nullptr;
    QLineEdit* edProxyUserName = nullptr;
    QLineEdit* edProxyPassword = nullptr;
    QPushButton* btDefaut = nullptr;
    QPushButton* btAnnuler = nullptr;
    QPushButton* btOK = nullptr;
};

// The opener's part: shows the settings in force, stores the user's choice on OK. Errors of
// the settings file are shown to the user.
void OuvrirConfigurationProxy(QWidget* parent, platform::Platform& platform = platform::current());

namespace textes {
// Followed by the field's label.
inline const QString CaractereProxyRefuse = QStringLiteral(
    "Le champ « %1 » contient un caractère qui ne peut pas être enregistré dans le fichier de "
    "configuration (seuls les caractères latins sont acceptés).\r\rRemplacez-le avant de valider.");
} // namespace textes

} // namespace vex::install
