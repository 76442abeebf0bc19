#include "install/fenetres_support.h"
#include "install/network/proxy_settings_place.h"
#include "install/network/ui/uProxyConfig.h"

#include <QApplication>
#include <QGroupBox>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

using common::TProxyData;
using install::TfrmProxyConfig;

class ProxyDialogTest : public FenetresTest {
protected:
    fs::path fichier() const { return media / "wssntconfig.ini"; }

    static void personnaliser(const QString& hote, int port, const QString& utilisateur,
        const QString& motDePasse, bool actif)
    {
        common::SaveProxyConfiguration(
            { hote, utilisateur, port, motDePasse, actif, true }, install::proxySettingsPlace());
    }

    static TProxyData enVigueur()
    {
        TProxyData data;
        common::GetProxyConfiguration(data, install::proxySettingsPlace());
        return data;
    }

    // Opens the dialog as the main window does and lets `utilisateur` act in it.
    static void ouvrir(const std::function<void(QWidget*)>& utilisateur)
    {
        bool ouvert = false;
        whenModal([&](QWidget* dialogue) {
            ouvert = true;
            utilisateur(dialogue);
        });
        install::OuvrirConfigurationProxy(nullptr);
        EXPECT_TRUE(ouvert);
    }
};

struct Etat {
    int mode;
    bool champs;
    bool caseActive;
    bool caseCochee;
    QString serveur;
    int port;
    QString utilisateur;
    QString motDePasse;
    bool operator==(const Etat&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Etat& e)
{
    return out << "mode " << e.mode << " champs " << e.champs << " case " << e.caseActive
               << e.caseCochee << ' ' << e.serveur.toStdString() << ':' << e.port << ' '
               << e.utilisateur.toStdString() << '/' << e.motDePasse.toStdString();
}

Etat etat(QWidget* d)
{
    auto* dialogue = static_cast<TfrmProxyConfig*>(d);
    const bool champs = find<QLineEdit>(d, u"edProxyServeur"_s)->isEnabled();
    // Every field of the frame follows the same state.
    for (const QString& nom : { u"gbCadreProxy"_s, u"Label1"_s, u"Label2"_s, u"Label3"_s,
             u"Label4"_s, u"edProxyUserName"_s, u"edProxyPassword"_s, u"seProxyPort"_s })
        EXPECT_EQ(find<QWidget>(d, nom)->isEnabled(), champs) << nom.toStdString();
    auto* caseProxy = find<QCheckBox>(d, u"cbActiverProxy"_s);
    return { dialogue->modeSelectionne(), champs, caseProxy->isEnabled(), caseProxy->isChecked(),
        find<QLineEdit>(d, u"edProxyServeur"_s)->text(),
        find<QSpinBox>(d, u"seProxyPort"_s)->value(),
        find<QLineEdit>(d, u"edProxyUserName"_s)->text(),
        find<QLineEdit>(d, u"edProxyPassword"_s)->text() };
}

TEST_F(ProxyDialogTest, ShowsTheModeInForceAndFollowsTheUsersChoices)
{
    ::setenv("http_proxy", "http://proxy.lycee:3128", 1);
    const Etat systeme { 0, false, false, true, u"proxy.lycee"_s, 3128, {}, {} };
    struct Cas {
        const char* action;
        Etat attendu;
    };
    const std::vector<Cas> cas {
        { "ouvrir sans fichier", systeme },
        { "personnalise", { 1, true, true, true, u"proxy.lycee"_s, 3128, {}, {} } },
        { "decocher", { 1, false, true, false, u"proxy.lycee"_s, 3128, {}, {} } },
        { "cocher", { 1, true, true, true, u"proxy.lycee"_s, 3128, {}, {} } },
        { "ouvrir personnalise inactif",
            { 1, true, true, false, u"p.college"_s, 8080, u"jean"_s, u"sécret"_s } },
        { "automatique", systeme },
        { "recommandes", { 1, true, true, true, u"proxy.lycee"_s, 3128, {}, {} } },
        { "ouvrir personnalise inactif",
            { 1, true, true, false, u"p.college"_s, 8080, u"jean"_s, u"sécret"_s } },
        { "recommandes", { 1, true, true, true, u"proxy.lycee"_s, 3128, {}, {} } },
    };
    std::unique_ptr<TfrmProxyConfig> dialogue;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.action);
        const std::string action = c.action;
        if (action.starts_with("ouvrir")) {
            if (action == "ouvrir personnalise inactif")
                personnaliser(u"p.college"_s, 8080, u"jean"_s, u"sécret"_s, false);
            dialogue = std::make_unique<TfrmProxyConfig>();
            EXPECT_EQ(dialogue->modeSelectionne(), -1);
            dialogue->LoadConfig(enVigueur());
            dialogue->show();
        } else if (action == "personnalise") {
            QTest::mouseClick(
                find<QRadioButton>(dialogue.get(), u"rbModePersonnalise"_s), Qt::LeftButton);
        } else if (action == "automatique") {
            QTest::mouseClick(
                find<QRadioButton>(dialogue.get(), u"rbModeDetection"_s), Qt::LeftButton);
        } else if (action == "decocher" || action == "cocher") {
            QTest::mouseClick(find<QCheckBox>(dialogue.get(), u"cbActiverProxy"_s), Qt::LeftButton);
        } else if (action == "recommandes") {
            click(dialogue.get(), u"btDefaut"_s);
        }
        EXPECT_EQ(etat(dialogue.get()), c.attendu);
    }
    EXPECT_EQ(
        find<QLineEdit>(dialogue.get(), u"edProxyPassword"_s)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialogue->windowTitle(), u"Configuration du proxy internet"_s);
}

TEST_F(ProxyDialogTest, AnnulerLeavesTheFileUntouched)
{
    personnaliser(u"p.college"_s, 8080, u"jean"_s, u"sécret"_s, true);
    const std::string avant = readFile(fichier());
    ouvrir([](QWidget* d) {
        QTest::mouseClick(find<QRadioButton>(d, u"rbModeDetection"_s), Qt::LeftButton);
        click(d, u"btDefaut"_s);
        find<QLineEdit>(d, u"edProxyServeur"_s)->setText(u"autre"_s);
        click(d, u"btAnnuler"_s);
    });
    EXPECT_EQ(readFile(fichier()), avant);
}

TEST_F(ProxyDialogTest, OkInAutomaticModeRemovesExactlyTheFiveKeys)
{
    personnaliser(u"p.college"_s, 8080, u"jean"_s, u"sécret"_s, true);
    std::string contenu = readFile(fichier());
    std::ofstream(fichier(), std::ios::trunc) << "; réglages du poste\r\n[AUTRE]\r\ncle=valeur\r\n"
                                              << contenu << "proxy_commentaire=garde\r\n";
    ouvrir([](QWidget* d) {
        QTest::mouseClick(find<QRadioButton>(d, u"rbModeDetection"_s), Qt::LeftButton);
        click(d, u"btOK"_s);
    });
    const std::string apres = readFile(fichier());
    for (const char* cle :
        { "proxy_serveur", "proxy_port", "proxy_username", "proxy_password", "proxy_active" })
        EXPECT_EQ(apres.find(cle), std::string::npos) << cle;
    for (const char* garde : { "; réglages du poste", "[AUTRE]", "cle=valeur", "[CONFIGPROXY]",
             "proxy_commentaire=garde" })
        EXPECT_NE(apres.find(garde), std::string::npos) << garde;
    EXPECT_FALSE(enVigueur().Custom);
}

// The system's values are shown in automatic mode, never stored: whatever they hold, OK
// closes; once they become custom values they are checked like typed ones.
TEST_F(ProxyDialogTest, TheSystemsValuesAreCheckedOnlyWhenTheyWillBeStored)
{
    ::setenv("http_proxy", "http://j%C3%A9r%C3%B4me%E2%82%AC:secret@proxy.lycee:3128", 1);
    ouvrir([](QWidget* d) {
        ASSERT_EQ(etat(d).utilisateur, u"jérôme€"_s);
        click(d, u"btOK"_s);
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_FALSE(enVigueur().Custom);
    ouvrir([](QWidget* d) {
        click(d, u"btDefaut"_s);
        messages().expect(ui::MessageAnswer::Ok, u"« Nom d'utilisateur »"_s);
        click(d, u"btOK"_s);
        EXPECT_TRUE(d->isVisible());
        click(d, u"btAnnuler"_s);
    });
    EXPECT_FALSE(enVigueur().Custom);
}

TEST_F(ProxyDialogTest, OkStoresTheCustomFieldsAndRefusesWhatTheCipherLoses)
{
    ouvrir([fichier = fichier()](QWidget* d) {
        QTest::mouseClick(find<QRadioButton>(d, u"rbModePersonnalise"_s), Qt::LeftButton);
        find<QCheckBox>(d, u"cbActiverProxy"_s)->setChecked(true);
        find<QLineEdit>(d, u"edProxyServeur"_s)->setText(u"proxy.académie"_s);
        find<QSpinBox>(d, u"seProxyPort"_s)->setValue(3128);
        find<QLineEdit>(d, u"edProxyUserName"_s)->setText(u"hélène"_s);
        // "€" would come back as another character: refused, the dialog stays open.
        find<QLineEdit>(d, u"edProxyPassword"_s)->setText(u"mot€passe"_s);
        messages().expect(ui::MessageAnswer::Ok, u"« Mot de passe »"_s);
        click(d, u"btOK"_s);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(fs::exists(fichier));
        find<QLineEdit>(d, u"edProxyPassword"_s)->setText(u"mot-passe ÿ"_s);
        messages().expect(ui::MessageAnswer::Ok, u"« Mot de passe »"_s);
        click(d, u"btOK"_s);
        find<QLineEdit>(d, u"edProxyPassword"_s)->setText(u"mot de passe þ"_s);
        click(d, u"btOK"_s);
    });
    const TProxyData stockes = enVigueur();
    EXPECT_TRUE(stockes.Custom);
    EXPECT_TRUE(stockes.Activated);
    EXPECT_EQ(stockes.Host, u"proxy.académie"_s);
    EXPECT_EQ(stockes.Port, 3128);
    EXPECT_EQ(stockes.UserName, u"hélène"_s);
    EXPECT_EQ(stockes.Password, u"mot de passe þ"_s);
    EXPECT_EQ(messages().shown().front().icon, ui::MessageIcon::Warning);
}

} // namespace
} // namespace vex::test
