// The checks of the establishment details typed in the wizard, without widgets.
#pragma once

#include <QString>

namespace vex::install {

// The mandatory fields: a name of at least 10 characters, and name, address, postal code and
// town each starting with a character of code 48 ("0") or above, so neither empty nor starting
// with a blank or with one of ! " # $ % & ' ( ) * + , - . /
bool ChampsObligatoiresValides(
    const QString& nom, const QString& adresse, const QString& codePostal, const QString& ville);

// Whether the stored form of `c` could not be read back as typed: a control character, "~" or
// DEL may come back altered from the registry's scrambling.
bool CaractereNonConservable(QChar c);
// The first position in `texte` of such a character, -1 when none.
qsizetype PremierCaractereNonConservable(const QString& texte);

namespace textes {
inline const QString SaisieIncomplete = QStringLiteral(
    "Attention ! Les champs obligatoires ne sont pas tous bien renseignés :       \r\r1. aucun "
    "champ obligatoire ne doit commencer par un espace,\r2. vous devez respecter le nombre de "
    "caractères indiqués.\r\rVérifiez les valeurs saisies ...");
inline const QString ConfirmationCoordonnees = QStringLiteral(
    "Ces informations seront imprimées sur les documents édités depuis Chronalis.\rVous ne "
    "pourrez plus les modifier une fois cette étape validée.\rSouhaitez-vous continuer ?");
// Followed by the field's label.
inline const QString CaractereRefuse = QStringLiteral(
    "Le champ « %1 » contient un caractère qui ne peut pas être enregistré (caractère de "
    "contrôle ou « ~ »).\r\rRemplacez-le avant de continuer.");
inline const QString EnregistrementImpossible = QStringLiteral(
    "Les coordonnées de l'établissement n'ont pas pu être enregistrées dans la base de "
    "registre.\r\rVérifiez que vous disposez des droits d'administrateur sur cet ordinateur.");
inline const QString DossierNonAccessible = QStringLiteral(
    "Vous ne disposez pas des droits nécessaires pour créer un fichier dans le dossier "
    "sélectionné. \r Choisissez un autre dossier d'installation.");
} // namespace textes

} // namespace vex::install
