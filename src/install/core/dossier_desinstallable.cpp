/*
 * Decides whether an uninstallation run from the program folder may go ahead, by comparing that
 * folder with the "Emplacement" recorded under the product key. The result is nullopt or a refusal
 * carrying the Issue and French text the caller ends with.
 */
#include "install/core/dossier_desinstallable.h"

#include "install/core/UConfig.h"

#include <QDir>
#include <QFileInfo>

namespace vex::install {

std::optional<RefusDesinstallation> DossierNonDesinstallable(
    platform::Platform& platform, const TConfig& config)
{
    // Without a registry code there is no product key to protect.
    if (config.RegistreLogiciel().isEmpty())
        return std::nullopt;
    try {
        if (!platform.registry().keyExists(config.GetCleRegistreProduit().toStdU16String()))
            return std::nullopt;
    } catch (const platform::PlatformError& erreur) {
        // Failing even to query the key is reported as missing rights, with the platform's text
        // appended.
        return RefusDesinstallation { Issue::DroitsInsuffisants,
            textes::RegistreInaccessible + QString::fromUtf8(erreur.what()) };
    }
    const QString programme = config.GetRepertoireProgramme();
    const QString emplacement = config.LireEmplacement(platform);
    // Compared as Windows compares paths, links resolved.
    auto reel = [](const QString& dossier) {
        const QString canonique = QFileInfo(dossier).canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist, so the text itself is used;
        // cleanPath also drops the trailing delimiter, so "C:\Chronalis\" and "c:/chronalis"
        // match.
        return QDir::cleanPath(canonique.isEmpty() ? dossier : canonique);
    };
    if (!emplacement.isEmpty()
        && reel(emplacement).compare(reel(programme), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    // Run from here, the uninstallation cannot be done: the folder, not the rights, is wrong.
    return RefusDesinstallation { Issue::LigneRefusee,
        textes::AutreDossierInstalle.arg(QDir::toNativeSeparators(QDir::cleanPath(programme)),
            config.NomLogiciel(),
            emplacement.isEmpty() ? textes::AucunDossierEnregistre
                                  : QDir::toNativeSeparators(emplacement)) };
}

} // namespace vex::install
