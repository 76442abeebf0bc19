// Whether the program folder may be uninstalled: the product key, which the uninstallation
// deletes with the establishment details, belongs to the folder that its "Emplacement" names.
// The page and the unattended run both ask here, and end with the issue it gives.
#pragma once

#include "install/core/install_outcome.h"
#include "platform/platform.h"

#include <QString>

#include <optional>

namespace vex::install {

class TConfig;

struct RefusDesinstallation {
    Issue issue;
    QString texte; // in French, for the user
};

// nullopt when the folder may be uninstalled. Once the key is gone, a second run finishes the
// work, so a folder without a key may.
std::optional<RefusDesinstallation> DossierNonDesinstallable(
    platform::Platform& platform, const TConfig& config);

namespace textes {
inline const QString RegistreInaccessible
    = QStringLiteral("La base de registre n'a pas pu être mise à jour : ");
inline const QString AutreDossierInstalle = QStringLiteral(
    "Ce dossier (%1) n'est pas celui où %2 est installé (%3) : rien n'a été désinstallé. "
    "Lancez la désinstallation depuis le dossier d'installation.");
inline const QString AucunDossierEnregistre = QStringLiteral("aucun dossier enregistré");
} // namespace textes

} // namespace vex::install
