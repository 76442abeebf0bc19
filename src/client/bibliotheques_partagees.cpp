/*
 * Keeps a registry record for each product code under SOFTWARE\VEXCD\Postes, with one subkey
 * naming the libraries it counted and one naming the shortcuts it wrote, and updates the Windows
 * SharedDLLs counts beside it. compterBibliotheque changes a count only when the record does not
 * list the library yet, so a repeated run counts it once. libererBibliotheques walks the record,
 * lowers or removes each count, and drops each entry it handled. Every key is opened through
 * `ouvrir`, which raises only when a Create open fails, while read-only and full-access opens may
 * return null. oublierSiVide deletes the whole record once both subkeys are empty.
 */
#include "client/bibliotheques_partagees.h"

#include <system_error>

using namespace Qt::StringLiterals;

namespace vex::client {

namespace {

namespace fs = platform::fs;

const QString kBibliotheques = u"\\Bibliotheques"_s;
const QString kRaccourcis = u"\\Raccourcis"_s;

// A Create open that fails raises PlatformError naming the key; ReadOnly and FullAccess opens
// return null instead, and each caller checks for that.
std::unique_ptr<platform::RegistryKey> ouvrir(
    platform::Platform& platform, const QString& cle, platform::KeyAccess acces)
{
    std::unique_ptr<platform::RegistryKey> ouverte
        = platform.registry().openKey(cle.toStdU16String(), acces);
    if (!ouverte && acces == platform::KeyAccess::Create)
        throw platform::PlatformError(
            "registre non modifiable (" + QString(cle).toStdString() + ')');
    return ouverte;
}

// A null key gives an empty list, so a subkey that is not there reads as an empty one.
QStringList nomsDeValeurs(const std::unique_ptr<platform::RegistryKey>& cle)
{
    QStringList noms;
    if (cle) {
        for (const std::u16string& nom : cle->valueNames())
            noms << QString::fromStdU16String(nom);
    }
    return noms;
}

} // namespace

// Each backslash becomes '_', so a code cannot open nested subkeys: "A\B" gives ...\Postes\A_B.
QString cleInventaire(const QString& code)
{
    // One key, whatever the descriptor holds.
    return u"SOFTWARE\\VEXCD\\Postes\\"_s + QString(code).replace(u'\\', u'_');
}

// The path is copied before make_preferred, so the caller's path keeps its separators.
std::u16string nomRegistre(const fs::path& fichier)
{
    return fs::path(fichier).make_preferred().u16string();
}

InventairePoste::InventairePoste(platform::Platform& platform, const QString& code)
    : platform_(platform)
    , cle_(cleInventaire(code))
{ }

// The record is checked before any count changes, so a library it already lists is left alone.
// Otherwise an existing count rises by one (3 gives 4); with no count, a file there before gets 2
// and a new one gets 1. The record entry is written only after the count.
void InventairePoste::compterBibliotheque(const fs::path& fichier, bool existaitAvant)
{
    const std::u16string nom = nomRegistre(fichier);
    auto inventaire = ouvrir(platform_, cle_ + kBibliotheques, platform::KeyAccess::Create);
    if (inventaire->readString(nom))
        return;
    auto comptes
        = ouvrir(platform_, QString::fromUtf16(kCleSharedDlls), platform::KeyAccess::Create);
    const std::optional<std::uint32_t> compte = comptes->readDword(nom);
    comptes->writeDword(nom, compte ? *compte + 1 : existaitAvant ? 2 : 1);
    inventaire->writeString(nom, u"");
}

// The value's name is the shortcut's path and its data is empty; the subkey is created when
// missing.
void InventairePoste::noterRaccourci(const fs::path& fichier)
{
    ouvrir(platform_, cle_ + kRaccourcis, platform::KeyAccess::Create)
        ->writeString(nomRegistre(fichier), u"");
}

// A ReadOnly open does not create the subkey, so a product with no shortcuts gives an empty list.
QStringList InventairePoste::raccourcisNotes()
{
    return nomsDeValeurs(ouvrir(platform_, cle_ + kRaccourcis, platform::KeyAccess::ReadOnly));
}

// The name is used as given, since raccourcisNotes already returns it in registry form; a missing
// subkey leaves nothing to do.
void InventairePoste::oublierRaccourci(const QString& fichier)
{
    if (auto cle = ouvrir(platform_, cle_ + kRaccourcis, platform::KeyAccess::FullAccess))
        cle->deleteValue(fichier.toStdU16String());
}

// Returns at the first subkey that still holds a value; only when both are empty or absent is the
// record key deleted.
void InventairePoste::oublierSiVide()
{
    for (const QString& sous : { kBibliotheques, kRaccourcis }) {
        if (!nomsDeValeurs(ouvrir(platform_, cle_ + sous, platform::KeyAccess::ReadOnly)).isEmpty())
            return;
    }
    platform_.registry().deleteKey(cle_.toStdU16String());
}

// With no Bibliotheques subkey, the result is empty and every flag is false.
InventairePoste::Liberation InventairePoste::libererBibliotheques()
{
    Liberation liberation;
    const std::u16string chemin = (cle_ + kBibliotheques).toStdU16String();
    if (!platform_.registry().keyExists(chemin))
        return liberation;
    auto inventaire = ouvrir(platform_, cle_ + kBibliotheques, platform::KeyAccess::FullAccess);
    auto comptes
        = ouvrir(platform_, QString::fromUtf16(kCleSharedDlls), platform::KeyAccess::FullAccess);
    // When the record cannot be written, or SharedDLLs exists but cannot be written, nothing
    // changes and every recorded name goes into echecs. When SharedDLLs is absent, comptes is null
    // and each library is kept below.
    if (!inventaire || (!comptes && platform_.registry().keyExists(kCleSharedDlls))) {
        liberation.droitsRefuses = true;
        liberation.echecs = nomsDeValeurs(
            ouvrir(platform_, cle_ + kBibliotheques, platform::KeyAccess::ReadOnly));
        return liberation;
    }
    for (const QString& nom : nomsDeValeurs(inventaire)) {
        const std::u16string valeur = nom.toStdU16String();
        // Without a count, other users may exist that nobody counted: the file stays.
        const std::optional<std::uint32_t> compte
            = comptes ? comptes->readDword(valeur) : std::nullopt;
        try {
            // A count of 0 or 1 means this product is the last user. A file that is not found
            // counts as removed. A failed removal leaves both the count and the record entry as
            // they are.
            if (compte && *compte <= 1) {
                const fs::path fichier(valeur);
                std::error_code erreur;
                if (const std::optional<fs::path> existant = platform_.resolveNoCase(fichier);
                    existant && !fs::remove(*existant, erreur)) {
                    liberation.echecs << nom;
                    continue;
                }
                // comptes cannot be null here, because the count was read through it.
                comptes->deleteValue(valeur);
                liberation.supprimees << nom;
            } else {
                // A count of 2 becomes 1; a library with no count keeps its file and is listed as
                // kept.
                if (compte)
                    comptes->writeDword(valeur, *compte - 1);
                liberation.conservees << nom;
            }
            // Only entries that were removed or kept leave the record, so a later call retries the
            // failures.
            inventaire->deleteValue(valeur);
        } catch (const platform::PlatformError&) {
            // A registry write that fails part way through an entry leaves that entry in the
            // record.
            liberation.echecs << nom;
        }
    }
    return liberation;
}

} // namespace vex::client
