// Pictures of every window of `install` for the eye (scripts/install-screenshots.sh): runs
// only when VEX_SCREENSHOTS names the folder to write them to.
#include "install/fenetres_support.h"
#include "install/mainwindow/principale.h"
#include "install/network/proxy_settings_place.h"
#include "install/network/ui/uProxyConfig.h"
#include "install/wizard/ui/dlgLicence.h"
#include "install/wizard/ui/saisie_coordonnees.h"

#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

class Screenshots : public FenetresTest {
protected:
    void SetUp() override
    {
        const char* dossier = std::getenv("VEX_SCREENSHOTS");
        if (dossier == nullptr || *dossier == '\0')
            GTEST_SKIP() << "VEX_SCREENSHOTS is not set";
        sortie_ = QString::fromLocal8Bit(dossier);
        QDir().mkpath(sortie_);
        FenetresTest::SetUp();
    }

    void prendre(QWidget* fenetre, const QString& nom)
    {
        fenetre->repaint();
        QTest::qWait(30);
        EXPECT_TRUE(saveScreenshot(fenetre, QDir(sortie_).filePath(nom + u".png"_s)))
            << nom.toStdString();
    }

    // A media tree big enough for the copy to last a little while.
    void mediaComplet()
    {
        MediaBuilder media_ = MediaBuilder::standard(media);
        const std::string bloc(256 * 1024, 'x');
        for (int i = 0; i < 480; ++i)
            media_.file("ishield/CHRr/22/Donnees/fichier" + std::to_string(i) + ".dat", bloc);
    }

    QString sortie_;
};

TEST_F(Screenshots, EveryWindowOfTheInstaller)
{
    mediaComplet();
    {
        install::TfmPrincipal principale;
        principale.show();
        prendre(&principale, u"01-principale-installation"_s);
    }
    {
        install::TfmEnregistrement bienvenue;
        bienvenue.show();
        find<QTabWidget>(&bienvenue, u"pgInstall"_s)->setCurrentIndex(0);
        prendre(&bienvenue, u"02-assistant-0-bienvenue"_s);
    }

    install::TfmEnregistrement assistant;
    assistant.show();
    prendre(&assistant, u"03-assistant-1-conditions"_s);
    cliquerEtiquette(&assistant, u"Label28"_s);
    prendre(&assistant, u"04-assistant-1-conditions-acceptees"_s);
    click(&assistant, u"btSuivant"_s);
    prendre(&assistant, u"05-assistant-3-dossier"_s);
    click(&assistant, u"btSuivant"_s);
    prendre(&assistant, u"06-assistant-2-coordonnees-vides"_s);
    saisir(&assistant, u"edNom"_s, u"Collège Jean Moulin"_s);
    saisir(&assistant, u"edAdr"_s, u"12, allée des Érables"_s);
    saisir(&assistant, u"edCdPost"_s, u"69003"_s);
    saisir(&assistant, u"edVille"_s, u"Lyon"_s);
    saisir(&assistant, u"edNum"_s, u"0690001A"_s);
    saisir(&assistant, u"edTel"_s, u"04 78 00 00 00"_s);
    saisir(&assistant, u"edfax"_s, u"04 78 00 00 01"_s);
    saisir(&assistant, u"edmail"_s, u"ce.0690001a@ac-lyon.fr"_s);
    prendre(&assistant, u"07-assistant-2-coordonnees"_s);

    // The installation sheet is taken while the copy runs, once the marker has moved.
    auto* marqueur = find<QWidget>(&assistant, u"pnDefil"_s);
    int prises = 0;
    QTimer guet;
    guet.setInterval(1);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        if (prises == 0 && feuille(&assistant) == install::TfmEnregistrement::Install
            && marqueur->isVisible() && marqueur->x() > 72) {
            ++prises;
            prendre(&assistant, u"08-assistant-4-installation"_s);
        }
    });
    guet.start();
    messages().expect(ui::MessageAnswer::Yes, install::textes::ConfirmationCoordonnees);
    click(&assistant, u"btSuivant"_s);
    guet.stop();
    EXPECT_EQ(prises, 1);
    prendre(&assistant, u"09-assistant-5-fin"_s);

    {
        install::TfmEnregistrement modification;
        modification.blModifCoord = true;
        modification.show();
        prendre(&modification, u"10-assistant-modification"_s);
    }

    ::setenv("http_proxy", "http://proxy.college.local:3128", 1);
    {
        install::TfrmProxyConfig proxy;
        common::TProxyData enVigueur;
        common::GetProxyConfiguration(enVigueur, install::proxySettingsPlace());
        proxy.LoadConfig(enVigueur);
        proxy.show();
        prendre(&proxy, u"11-proxy-automatique"_s);
    }
    {
        common::SaveProxyConfiguration(
            { u"proxy.academie.fr"_s, u"hélène"_s, 8080, u"secret"_s, true, true },
            install::proxySettingsPlace());
        install::TfrmProxyConfig proxy;
        common::TProxyData enVigueur;
        common::GetProxyConfiguration(enVigueur, install::proxySettingsPlace());
        proxy.LoadConfig(enVigueur);
        proxy.show();
        prendre(&proxy, u"12-proxy-personnalise"_s);
    }

    // Uninstallation mode: the program runs from the installed folder.
    const fs::path installe = chemin(dossierParDefaut());
    reinitialiserContexte(installe);
    {
        install::TfmPrincipal principale;
        principale.show();
        prendre(&principale, u"13-principale-desinstallation"_s);
    }
}

} // namespace
} // namespace vex::test
