// The eight establishment details under the labels the user knows them by: the wizard's page
// and the unattended run's details file name them alike.
#pragma once

#include "install/core/UConfig.h"

#include <QString>

#include <array>

namespace vex::install {

struct ChampCoordonnees {
    const char16_t* libelle;
    QString TCoordEtablissement::*valeur;
    bool obligatoire;
};

// In the page's order.
inline constexpr std::array<ChampCoordonnees, 8> kChampsCoordonnees { {
    { u"Nom de l'établissement", &TCoordEtablissement::Nom, true },
    { u"Adresse de l'établissement", &TCoordEtablissement::Adresse, true },
    { u"Code Postal", &TCoordEtablissement::CodePostal, true },
    { u"Ville", &TCoordEtablissement::Ville, true },
    { u"N° d'établissement RNE", &TCoordEtablissement::RNE, false },
    { u"Téléphone", &TCoordEtablissement::Telephone, false },
    { u"Fax", &TCoordEtablissement::Fax, false },
    { u"e-mail", &TCoordEtablissement::Mail, false },
} };

} // namespace vex::install
