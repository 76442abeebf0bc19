/*
 * Does the file and registry work of the uninstallation without any widget. RaccourcisDuProduit
 * derives the shortcut names from the folder's descriptor. SupprimerRaccourcis deletes matching
 * .lnk files from both desktops. SupprimerInscription removes the product key, then the
 * installed-programs entry, then the executable. It stops at the first failure and returns a
 * message for the user. Small helpers convert between QString and filesystem paths through UTF-16,
 * and turn error codes into French reasons.
 */
#include "install/mainwindow/desinstallation.h"

#include "common/product_descriptor.h"
#include "common/product_table.h"
#include "install/core/UConfig.h"
#include "install/core/programmes_installes.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

QString texte(const std::filesystem::path& chemin)
{
    return QString::fromStdU16String(chemin.u16string());
}

std::filesystem::path chemin(const QString& texte)
{
    return std::filesystem::path(texte.toStdU16String());
}

// Deletes `fichier` (its name taken without regard to case, as Windows does); true when gone.
bool supprimerFichier(platform::Platform& platform, const std::filesystem::path& fichier)
{
    const std::optional<std::filesystem::path> existant = platform.resolveNoCase(fichier);
    // No entry with that name, in any case, is reported as not deleted.
    if (!existant)
        return false;
    std::error_code ignore;
    // Errors are dropped: false only means the file is still there or was not found.
    return std::filesystem::remove(*existant, ignore);
}

// Why a file could not be deleted, in French.
QString raison(const std::error_code& erreur)
{
    // Compares by error condition, so both platform-specific codes and generic codes match; any
    // other code falls back to its number, for example 32 gives "erreur système 32.".
    if (erreur == std::errc::permission_denied || erreur == std::errc::operation_not_permitted)
        return u"accès refusé."_s;
    if (erreur == std::errc::text_file_busy || erreur == std::errc::device_or_resource_busy)
        return u"le fichier est en cours d'utilisation."_s;
    if (erreur == std::errc::read_only_file_system)
        return u"le support est en lecture seule."_s;
    return u"erreur système "_s + QString::number(erreur.value()) + u'.';
}

} // namespace

RaccourcisProduit RaccourcisDuProduit(const QString& repertoireProgramme)
{
    RaccourcisProduit raccourcis;
    QString code;
    QString version;
    // With no readable descriptor, code and version stay empty.
    if (const std::optional<common::DescriptorLine> ligne
        = common::readDescriptorLenient(repertoireProgramme)) {
        code = ligne->code;
        version = ligne->version;
    }
    // With no code the display name is empty, so NomRaccourci becomes " " plus the version; with
    // no descriptor at all it is " ".
    const QString nomAffiche = code.isEmpty() ? QString() : common::displayName(code);
    raccourcis.NomRaccourci = nomAffiche + u' ' + version;
    // The network edition's shortcuts also carry the main product's name.
    raccourcis.TexteRecherche = code == u"15"_s ? u"Chronalis"_s : nomAffiche;
    return raccourcis;
}

QStringList SupprimerRaccourcis(platform::Platform& platform, const QString& repertoireProgramme)
{
    const RaccourcisProduit raccourcis = RaccourcisDuProduit(repertoireProgramme);
    QStringList supprimes;
    // The windows write on the user's desktop, the unattended runs on every user's.
    for (const std::filesystem::path& bureau :
        { platform.desktopDirectory(), platform.commonDesktopDirectory() }) {
        std::error_code erreur;
        // An empty desktop path, or one that is not a folder, is skipped rather than failing the
        // uninstallation.
        if (bureau.empty() || !std::filesystem::is_directory(bureau, erreur))
            continue;
        // First the two exact names: the product's shortcut and its uninstall shortcut.
        for (const QString& nom : { raccourcis.NomRaccourci + u".lnk"_s,
                 u"Désinstaller "_s + raccourcis.NomRaccourci + u".lnk"_s }) {
            if (supprimerFichier(platform, bureau / chemin(nom)))
                supprimes << nom;
        }
        if (raccourcis.TexteRecherche.isEmpty())
            continue;
        // The scan is built after the exact deletions, so a name already deleted is not listed
        // twice. If the folder cannot be opened, the range is empty.
        for (const auto& entree : std::filesystem::directory_iterator(bureau, erreur)) {
            const QString nom = texte(entree.path().filename());
            // The extension as Windows matches it, the product's name exactly.
            if (!nom.endsWith(u".lnk"_s, Qt::CaseInsensitive)
                || !nom.contains(raccourcis.TexteRecherche, Qt::CaseSensitive))
                continue;
            std::error_code ignore;
            if (std::filesystem::remove(entree.path(), ignore))
                supprimes << nom;
        }
    }
    return supprimes;
}

QString SupprimerInscription(
    platform::Platform& platform, const TConfig& config, const QString& relance)
{
    // Without a product key name nothing was registered, and there is nothing to report.
    if (config.RegistreLogiciel().isEmpty())
        return {};
    const std::u16string cle = config.GetCleRegistreProduit().toStdU16String();
    try {
        // A key already gone is what was asked for.
        if (!platform.registry().deleteKey(cle) && platform.registry().keyExists(cle))
            return textes::RegistreInaccessible
                + textes::CleNonSupprimee.arg(config.GetCleRegistreProduit());
    } catch (const platform::PlatformError& erreur) {
        return textes::RegistreInaccessible + QString::fromUtf8(erreur.what());
    }
    // Reached only after the product key is gone; its failure names the installed-programs key it
    // could not delete.
    if (!SupprimerProgrammeInstalle(platform, config.RegistreLogiciel()))
        return textes::RegistreInaccessible
            + textes::EntreeNonSupprimee.arg(CleProgrammesInstalles(config.RegistreLogiciel()));
    // The executable of the folder the uninstallation runs from: DossierInstall is only set
    // by the wizard, which does not run here.
    const QString programme = config.GetRepertoireProgramme();
    // Without a folder or an executable name there is nothing more to delete, and this counts as
    // success.
    if (programme.isEmpty() || config.ExeName().isEmpty())
        return {};
    const std::optional<std::filesystem::path> executable
        = platform.resolveNoCase(chemin(QDir(programme).filePath(config.ExeName())));
    std::error_code erreur;
    // Fails only when remove returns false with an error set; a file that has vanished since it
    // was resolved counts as gone. The message gets the native path, the reason and the retry
    // hint.
    if (executable && !std::filesystem::remove(*executable, erreur) && erreur)
        return textes::ProgrammeNonSupprime.arg(
            QDir::toNativeSeparators(texte(*executable)), raison(erreur), relance);
    return {};
}

} // namespace vex::install
