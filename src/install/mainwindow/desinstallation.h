// The uninstallation of `install`, without widgets: the product's registration, its
// executable and its desktop shortcuts go; the product's folder and the user's files stay.
#pragma once

#include "install/core/dossier_desinstallable.h"
#include "platform/platform.h"

#include <QString>
#include <QStringList>

namespace vex::install {

class TConfig;

// What the descriptor of the program folder says about the product's shortcuts.
struct RaccourcisProduit {
    QString NomRaccourci; // display name, one blank, version; " " without a descriptor
    QString TexteRecherche; // a shortcut whose name holds it is the product's; empty: none
};
RaccourcisProduit RaccourcisDuProduit(const QString& repertoireProgramme);

// Deletes the product's shortcuts from the user's desktop; returns the names deleted.
QStringList SupprimerRaccourcis(platform::Platform& platform, const QString& repertoireProgramme);

// Deletes the product key with its values, then the product's executable in the program
// folder (the installed folder the uninstallation runs from). Returns what stopped it, in
// French for the user (empty when both are gone): it stops at the first failure, and a second
// run after the cause is mended finishes the work, which `relance` tells how to start.
QString SupprimerInscription(platform::Platform& platform, const TConfig& config,
    const QString& relance = QStringLiteral("cliquez à nouveau sur \"Désinstaller\""));

namespace textes {
inline const QString ConfirmationDesinstallation = QStringLiteral(
    "Etes-vous sûr de vouloir désinstaller %1 de votre ordinateur ?\nSi vous confirmez, vous ne "
    "pourrez plus utiliser %1...\n\nEtes-vous sûr de vouloir continuer ?");
inline const QString DesinstallationReussie
    = QStringLiteral("La désinstallation de votre logiciel a réussi.\n\nVous pouvez quitter "
                     "l'application.");
inline const QString CleNonSupprimee = QStringLiteral(
    "la clé %1 n'a pas pu être supprimée (droits insuffisants ou base en lecture seule).");
// Followed by how to try again.
inline const QString ProgrammeNonSupprime
    = QStringLiteral("Le programme %1 n'a pas pu être supprimé : %2\r\rFermez le logiciel s'il est "
                     "ouvert, puis %3.");
inline const QString RelanceCommande = QStringLiteral("relancez la commande");
inline const QString EntreeNonSupprimee
    = QStringLiteral("l'entrée %1 de la liste des programmes installés n'a pas pu être supprimée.");
} // namespace textes

} // namespace vex::install
