// What the tests of the installer's windows share: a context reset for every test, a scripted
// folder chooser, a media tree and small readers of the registry store.
#pragma once

#include "install/core/UConfig.h"
#include "install/core/ULogger.h"
#include "install/wizard/media_builder.h"
#include "install/wizard/ui/choix_dossier.h"
#include "platform/platform.h"
#include "test_environment.h"
#include "widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace vex::test {

namespace fs = std::filesystem;

// The next dialog tries each folder of its list in turn, as a user confirming one folder after
// another while the chooser refuses them; an empty text cancels.
class ChoixDossierScripte final : public install::ChoixDossier {
public:
    void expect(QStringList essais) { dialogues_.push_back(std::move(essais)); }
    QString choisir(QWidget*, const QString& depart,
        const std::function<bool(const QString&)>& peutFermer) override
    {
        departs.push_back(depart);
        if (dialogues_.empty()) {
            ADD_FAILURE() << "unexpected folder dialog";
            return {};
        }
        const QStringList essais = dialogues_.front();
        dialogues_.pop_front();
        for (const QString& dossier : essais) {
            if (dossier.isEmpty())
                return {};
            if (peutFermer(dossier))
                return dossier;
        }
        ADD_FAILURE() << "the folder dialog never closed";
        return {};
    }
    void verifyAllConsumed()
    {
        EXPECT_TRUE(dialogues_.empty()) << dialogues_.size() << " folder dialogs never came";
    }
    QStringList departs;

private:
    std::deque<QStringList> dialogues_;
};

inline QString texte(const fs::path& chemin)
{
    return QString::fromStdU16String(chemin.u16string());
}

inline fs::path chemin(const QString& texte)
{
    return fs::path(texte.toStdU16String());
}

// The context of `install` as a fresh process has it, the program running from `programme`.
inline void reinitialiserContexte(const fs::path& programme)
{
    install::TConfig& config = install::TConfig::Get();
    config.SetRepertoireProgramme(texte(programme) + u'/');
    config.SetDesinstallation(false);
    config.SetDossierInstall({});
    config.SetCopieFichierOk(false);
    config.CoordonneesEtablissement().SetCoord({}, {}, {}, {}, {}, {}, {}, {});
}

// A string value of the product key, nullopt when the key or the value is missing.
inline std::optional<QString> valeurProduit(const char16_t* nom)
{
    auto cle = platform::current().registry().openKey(
        install::TConfig::Get().GetCleRegistreProduit().toStdU16String(),
        platform::KeyAccess::ReadOnly);
    if (!cle)
        return std::nullopt;
    std::optional<std::u16string> valeur = cle->readString(nom);
    if (!valeur)
        return std::nullopt;
    return QString::fromStdU16String(*valeur);
}

inline void ecrireValeurProduit(const char16_t* nom, const QString& valeur)
{
    auto cle = platform::current().registry().openKey(
        install::TConfig::Get().GetCleRegistreProduit().toStdU16String(),
        platform::KeyAccess::Create);
    ASSERT_NE(cle, nullptr);
    cle->writeString(nom, valeur.toStdU16String());
}

inline void stockerCoordonnees(
    const QString& nom, const QString& adresse, const QString& codePostal, const QString& ville)
{
    install::TCoordEtablissement coord;
    coord.SetCoord(nom, adresse, codePostal, ville, {}, {}, {}, {});
    ASSERT_EQ(coord.EnregistrerCoordonnees(), 1);
}

// Every test starts from a fresh context, with no system proxy in the environment and the
// scripted folder chooser installed.
class FenetresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* variable : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                 "ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY" }) {
            if (const char* valeur = std::getenv(variable))
                environnement_.emplace_back(variable, valeur);
            ::unsetenv(variable);
        }
        media = root() / "media";
        fs::create_directories(media);
        reinitialiserContexte(media);
        install::ChoixDossiers::install(&choix);
    }

    void TearDown() override
    {
        choix.verifyAllConsumed();
        install::ChoixDossiers::install(nullptr);
        install::SetLogger(nullptr);
        reinitialiserContexte(fs::temp_directory_path());
        for (const auto& [variable, valeur] : environnement_)
            ::setenv(variable.c_str(), valeur.c_str(), 1);
    }

    QString dossierParDefaut() const
    {
        return texte(platform::current().defaultInstallDirectory());
    }

    fs::path media;
    ChoixDossierScripte choix;

private:
    std::vector<std::pair<std::string, std::string>> environnement_;
};

inline int feuille(QWidget* fenetre)
{
    return find<QTabWidget>(fenetre, QStringLiteral("pgInstall"))->currentIndex();
}

inline void saisir(QWidget* fenetre, const QString& nom, const QString& valeur)
{
    auto* edit = find<QLineEdit>(fenetre, nom);
    if (edit != nullptr)
        edit->setText(valeur);
}

// Every key a tab widget or its tab bar takes to turn a page.
inline std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> touchesDePages()
{
    return {
        { Qt::Key_Tab, Qt::ControlModifier },
        { Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier },
        { Qt::Key_PageDown, Qt::ControlModifier },
        { Qt::Key_PageUp, Qt::ControlModifier },
        { Qt::Key_Right, Qt::NoModifier },
        { Qt::Key_Left, Qt::NoModifier },
        { Qt::Key_Home, Qt::NoModifier },
        { Qt::Key_End, Qt::NoModifier },
    };
}

// Clicks a label that stands for a control (the acceptance texts, the terms link).
inline void cliquerEtiquette(QWidget* fenetre, const QString& nom)
{
    if (auto* label = find<QLabel>(fenetre, nom))
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
}

} // namespace vex::test
