/*
 * Builds the proxy dialog with fixed coordinates, keeps its mode buttons, check box and fields
 * consistent, and lets OuvrirConfigurationProxy load the settings in force and store the form.
 * Everything is driven through the button group: checking a mode runs rbModeClick, which sets
 * which fields are enabled and, in automatic mode, refills them from the system. accept refuses
 * custom text the settings cipher could not give back. Saving happens only after exec returns
 * Accepted.
 */
#include "install/network/ui/uProxyConfig.h"

#include "install/core/Erreurs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <limits>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

// The settings cipher keeps one byte per character, and U+00FF may come back as U+0000.
bool conservable(const QString& texte)
{
    // The check works on UTF-16 code units, so a character beyond the Basic Multilingual Plane is
    // refused through its surrogates. For example, é (U+00E9) passes, while ÿ (U+00FF) and €
    // (U+20AC) do not.
    for (QChar c : texte) {
        if (c.unicode() > 0xFE)
            return false;
    }
    return true;
}

} // namespace

// CustomizeWindowHint drops the default decorations, so the frame shows only the title, the system
// menu and the close button.
TfrmProxyConfig::TfrmProxyConfig(QWidget* parent, platform::Platform& platform)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , platform_(platform)
{
    setObjectName(u"frmProxyConfig"_s);
    setWindowTitle(u"Configuration du proxy internet"_s);
    setFont(QFont(u"Tahoma"_s, 8));
    setFixedSize(462, 288);

    rbMode = new QGroupBox(u" Mode de configuration "_s, this);
    rbMode->setObjectName(u"rbMode"_s);
    rbMode->setGeometry(8, 6, 446, 50);
    rbDetection = new QRadioButton(u"Détection automatique"_s, rbMode);
    rbDetection->setObjectName(u"rbModeDetection"_s);
    rbDetection->setGeometry(16, 22, 190, 20);
    rbPersonnalise = new QRadioButton(u"Configuration personnalisée"_s, rbMode);
    rbPersonnalise->setObjectName(u"rbModePersonnalise"_s);
    rbPersonnalise->setGeometry(220, 22, 210, 20);
    modes_ = new QButtonGroup(this);
    modes_->addButton(rbDetection, 0);
    modes_->addButton(rbPersonnalise, 1);
    // idToggled also fires for the button being turned off; only the button turned on runs
    // rbModeClick, so each change of mode runs it once.
    connect(modes_, &QButtonGroup::idToggled, this, [this](int, bool coche) {
        if (coche)
            rbModeClick();
    });

    cbActiverProxy = new QCheckBox(u"Utiliser un serveur proxy"_s, this);
    cbActiverProxy->setObjectName(u"cbActiverProxy"_s);
    cbActiverProxy->setGeometry(18, 64, 300, 20);
    // clicked fires on user clicks only, so the setChecked in LoadConfig does not change which
    // fields are enabled.
    connect(cbActiverProxy, &QCheckBox::clicked, this, [this] { cbActiverProxyClick(); });

    gbCadreProxy = new QGroupBox(u" Configuration du proxy "_s, this);
    gbCadreProxy->setObjectName(u"gbCadreProxy"_s);
    gbCadreProxy->setGeometry(8, 90, 446, 148);
    auto ligne = [this](const QString& nomLabel, const QString& texte, int y) {
        auto* label = new QLabel(texte, gbCadreProxy);
        label->setObjectName(nomLabel);
        label->setGeometry(16, y, 120, 21);
        return label;
    };
    auto edition = [this](const QString& nom, int y) {
        auto* edit = new QLineEdit(gbCadreProxy);
        edit->setObjectName(nom);
        edit->setGeometry(140, y, 290, 21);
        return edit;
    };
    Label1 = ligne(u"Label1"_s, u"Serveur proxy :"_s, 24);
    edProxyServeur = edition(u"edProxyServeur"_s, 24);
    Label2 = ligne(u"Label2"_s, u"Port : "_s, 54);
    seProxyPort = new QSpinBox(gbCadreProxy);
    seProxyPort->setObjectName(u"seProxyPort"_s);
    seProxyPort->setGeometry(140, 54, 90, 21);
    // Takes the whole int range, so any TProxyData.Port is shown without being clamped.
    seProxyPort->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    Label3 = ligne(u"Label3"_s, u"Nom d'utilisateur : "_s, 84);
    edProxyUserName = edition(u"edProxyUserName"_s, 84);
    Label4 = ligne(u"Label4"_s, u"Mot de passe : "_s, 114);
    edProxyPassword = edition(u"edProxyPassword"_s, 114);
    edProxyPassword->setEchoMode(QLineEdit::Password);

    btDefaut = new QPushButton(u"Paramètres recommandés"_s, this);
    btDefaut->setObjectName(u"btDefaut"_s);
    btDefaut->setGeometry(8, 252, 170, 26);
    btDefaut->setAutoDefault(false);
    connect(btDefaut, &QPushButton::clicked, this, [this] { btDefautClick(); });
    btOK = new QPushButton(u"OK"_s, this);
    btOK->setObjectName(u"btOK"_s);
    btOK->setGeometry(296, 252, 75, 26);
    // Only OK is the default button, so Enter goes through accept and its character check.
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, [this] { accept(); });
    btAnnuler = new QPushButton(u"Annuler"_s, this);
    btAnnuler->setObjectName(u"btAnnuler"_s);
    btAnnuler->setGeometry(379, 252, 75, 26);
    btAnnuler->setAutoDefault(false);
    connect(btAnnuler, &QPushButton::clicked, this, [this] { reject(); });

    FormCreate();
}

void TfrmProxyConfig::FormCreate()
{
    // No button of modes_ is checked yet (modeSelectionne gives -1), so the fields stay disabled
    // until a mode is chosen.
    EnableProxyFields(false);
}

int TfrmProxyConfig::modeSelectionne() const
{
    return modes_->checkedId();
}

void TfrmProxyConfig::selectionnerMode(int index)
{
    // Checking a button emits idToggled, which runs rbModeClick and so calls back here; the
    // comparison ends that second call without emitting again.
    if (modeSelectionne() != index)
        modes_->button(index)->setChecked(true);
}

void TfrmProxyConfig::LoadConfig(const TProxyData& AConfig)
{
    edProxyServeur->setText(AConfig.Host);
    edProxyUserName->setText(AConfig.UserName);
    edProxyPassword->setText(AConfig.Password);
    seProxyPort->setValue(AConfig.Port);
    cbActiverProxy->setChecked(AConfig.Activated);
    // Whenever this changes the selected mode, as from the unselected state after construction,
    // SetAutoDetectMode also runs rbModeClick, which replaces the values just set with the
    // system's.
    if (AConfig.Custom)
        SetCustomMode();
    else
        SetAutoDetectMode();
}

TProxyData TfrmProxyConfig::GetConfigProxyFromForm() const
{
    TProxyData lue;
    lue.Host = edProxyServeur->text();
    bool nombre = false;
    // Reads the text rather than value(); text that does not parse as an int, for example an empty
    // text, gives port 80.
    const int port = seProxyPort->text().toInt(&nombre);
    lue.Port = nombre ? port : 80;
    lue.UserName = edProxyUserName->text();
    lue.Password = edProxyPassword->text();
    lue.Activated = cbActiverProxy->isChecked();
    // Mode -1, with no button checked, counts as not custom.
    lue.Custom = modeSelectionne() == 1;
    return lue;
}

void TfrmProxyConfig::EnableProxyFields(bool a)
{
    // The check box is left out: the mode setters set its enabled state themselves, and
    // cbActiverProxyClick reads it to toggle the rest.
    for (QWidget* champ : std::initializer_list<QWidget*> { gbCadreProxy, Label1, Label2, Label3,
             Label4, edProxyServeur, edProxyUserName, edProxyPassword, seProxyPort })
        champ->setEnabled(a);
}

void TfrmProxyConfig::SetAutoDetectMode()
{
    EnableProxyFields(false);
    cbActiverProxy->setEnabled(false);
    selectionnerMode(0);
}

void TfrmProxyConfig::SetCustomMode()
{
    EnableProxyFields(true);
    // Enables the fields whatever the check box says; only a later click on the box disables them
    // again.
    cbActiverProxy->setEnabled(true);
    selectionnerMode(1);
}

void TfrmProxyConfig::LoadSystemSettings()
{
    TProxyData systeme;
    // The system values overwrite the four fields and the check box, but not the mode.
    GetSystemProxyInfo(QString(), systeme, proxySettingsPlace(platform_));
    edProxyServeur->setText(systeme.Host);
    seProxyPort->setValue(systeme.Port);
    edProxyUserName->setText(systeme.UserName);
    edProxyPassword->setText(systeme.Password);
    cbActiverProxy->setChecked(systeme.Activated);
}

void TfrmProxyConfig::rbModeClick()
{
    if (modeSelectionne() == 0) {
        SetAutoDetectMode();
        // The fields are disabled first and then filled, so automatic mode shows the system's
        // values read-only.
        LoadSystemSettings();
    } else {
        SetCustomMode();
    }
}

void TfrmProxyConfig::cbActiverProxyClick()
{
    EnableProxyFields(cbActiverProxy->isChecked());
}

void TfrmProxyConfig::btDefautClick()
{
    LoadSystemSettings();
    // The system values are loaded before the switch, so the user starts editing from them; the
    // switch's own rbModeClick calls SetCustomMode without reloading them.
    SetCustomMode();
}

void TfrmProxyConfig::accept()
{
    // Only custom values are stored; the system's are shown and never written.
    if (!GetConfigProxyFromForm().Custom) {
        QDialog::accept();
        return;
    }
    const std::pair<QLineEdit*, QString> champs[] = {
        { edProxyServeur, u"Serveur proxy"_s },
        { edProxyUserName, u"Nom d'utilisateur"_s },
        { edProxyPassword, u"Mot de passe"_s },
    };
    // Fields are checked in the listed order. The first refused field gets the warning and the
    // focus, and the dialog stays open.
    for (const auto& [edit, libelle] : champs) {
        if (!conservable(edit->text())) {
            fenetre_.warn(textes::CaractereProxyRefuse.arg(libelle));
            edit->setFocus();
            return;
        }
    }
    QDialog::accept();
}

void OuvrirConfigurationProxy(QWidget* parent, platform::Platform& platform)
{
    ui::WindowBridge fenetre;
    TfrmProxyConfig dialogue(parent, platform);
    // If the settings cannot be read, the error is shown and the dialog never opens, so nothing
    // can be saved.
    try {
        TProxyData enVigueur;
        GetProxyConfiguration(enVigueur, proxySettingsPlace(platform));
        dialogue.LoadConfig(enVigueur);
    } catch (const std::exception& erreur) {
        fenetre.error(MessageErreur(erreur));
        return;
    }
    // Cancel, Escape or the close button give Rejected, and the stored settings are left as they
    // were.
    if (dialogue.exec() != QDialog::Accepted)
        return;
    try {
        // Reads the form after exec, so what is saved is what accept checked. A save error is only
        // reported.
        SaveProxyConfiguration(dialogue.GetConfigProxyFromForm(), proxySettingsPlace(platform));
    } catch (const std::exception& erreur) {
        fenetre.error(
            u"Les paramètres du proxy n'ont pas pu être enregistrés : "_s + MessageErreur(erreur));
    }
}

} // namespace vex::install
