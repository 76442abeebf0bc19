// Which folder may uninstall the product, on the real registry store and real folders.
#include "install/core/UConfig.h"
#include "install/core/dossier_desinstallable.h"
#include "platform/linux/linux_platform.h"
#include "test_root.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace vex::test {
namespace {

// Goes through UTF-16 so that accented folder names reach Qt unchanged, because registry values
// and refusal texts are compared as QString.
QString texte(const fs::path& chemin)
{
    return QString::fromStdU16String(chemin.u16string());
}

TEST(DossierDesinstallable, OnlyTheFolderThatTheProductKeyNames)
{
    // Three folders are set up: the one the product key records, a real copy beside it, and a
    // symbolic link to the recorded one. This lets the test tell following a link apart from
    // running a plain copy.
    const fs::path installe = root() / "Programmes" / "Chronalis";
    const fs::path copie = root() / "copie";
    const fs::path lien = root() / "lien";
    fs::create_directories(installe);
    fs::create_directories(copie);
    fs::create_directory_symlink(installe, lien);
    // The refusal text takes three arguments in this order: the folder run from, the product's
    // name and the recorded folder.
    const QString refusCopie
        = install::textes::AutreDossierInstalle.arg(texte(copie), u"Chronalis"_s, texte(installe));

    struct Cas {
        const char* nom;
        fs::path programme; // the folder the uninstallation runs from
        // Nullopt writes no product key at all. An empty string creates the key with only the name
        // value, so the location value is absent.
        std::optional<QString> emplacement; // nullopt: no key; empty: no value
        std::optional<install::Issue> issue;
        QString texte;
    };
    // The comparison ignores case and a final separator, and a link to the recorded folder counts
    // as that folder. A missing key refuses nothing, so a rerun after a finished uninstallation
    // can end.
    const Cas cas[] = {
        { "no product key: a second run finishes", copie, std::nullopt, std::nullopt, {} },
        { "the installed folder", installe, texte(installe), std::nullopt, {} },
        { "the installed folder, other case and a final separator", installe,
            texte(root() / "programmes" / "CHRONALIS") + u'/', std::nullopt, {} },
        { "through a link", lien, texte(installe), std::nullopt, {} },
        { "a copy", copie, texte(installe), install::Issue::LigneRefusee, refusCopie },
        { "no folder recorded", installe, QString(), install::Issue::LigneRefusee,
            install::textes::AutreDossierInstalle.arg(
                texte(installe), u"Chronalis"_s, install::textes::AucunDossierEnregistre) },
    };
    install::TConfig& config = install::TConfig::Get();
    platform::Registry& registre = platform::current().registry();
    const std::u16string cle = config.GetCleRegistreProduit().toStdU16String();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts without the product key, so nothing from the case before remains.
        registre.deleteKey(cle);
        if (c.emplacement) {
            auto produit = registre.openKey(cle, platform::KeyAccess::Create);
            ASSERT_NE(produit, nullptr);
            produit->writeString(u"Name", u"Collège Jean Moulin");
            if (!c.emplacement->isEmpty())
                produit->writeString(install::kValeurEmplacement, c.emplacement->toStdU16String());
        }
        // The program folder is given with a final separator, as the program's own context holds
        // it.
        config.SetRepertoireProgramme(texte(c.programme) + u'/');
        const std::optional<install::RefusDesinstallation> refus
            = install::DossierNonDesinstallable(platform::current(), config);
        // The refusal text is streamed when the counts differ, so an unexpected refusal shows its
        // reason.
        ASSERT_EQ(refus.has_value(), c.issue.has_value())
            << (refus ? refus->texte.toStdString() : std::string());
        if (!refus)
            continue;
        EXPECT_EQ(refus->issue, *c.issue);
        EXPECT_EQ(refus->texte, c.texte);
        // Deciding never removes the key: a refused uninstallation leaves the product registered.
        EXPECT_TRUE(registre.keyExists(cle)) << "the decision deletes nothing";
    }
}

// A store that cannot be read is a rights failure, not a wrong folder.
TEST(DossierDesinstallable, AnUnreadableStoreIsARightsFailure)
{
    // Overwriting the store file with text that does not parse makes reading the registry fail.
    std::ofstream(platform::LinuxPlatform::registryStoreFile(), std::ios::trunc)
        << "ceci n'est pas un registre\n[HKEY\n";
    install::TConfig::Get().SetRepertoireProgramme(texte(root()) + u'/');
    const std::optional<install::RefusDesinstallation> refus
        = install::DossierNonDesinstallable(platform::current(), install::TConfig::Get());
    ASSERT_TRUE(refus.has_value());
    // An unreadable store is reported as a rights problem, and its text starts with the
    // registry-access message.
    EXPECT_EQ(refus->issue, install::Issue::DroitsInsuffisants);
    EXPECT_TRUE(refus->texte.startsWith(install::textes::RegistreInaccessible))
        << refus->texte.toStdString();
}

} // namespace
} // namespace vex::test
