// The establishment details of an unattended installation: an INI file (UTF-8, or UTF-16 or
// UTF-8 with a byte-order mark) whose section [Etablissement] holds the eight fields under the
// labels of the wizard's details page.
#pragma once

#include "install/core/UConfig.h"

#include <QString>

#include <optional>

namespace vex::install {

struct LectureCoordonnees {
    std::optional<TCoordEtablissement> coordonnees;
    QString refus; // in French, the wizard's own text where it has one
};

// Reads and checks `fichier` by the rules of the details page.
LectureCoordonnees lireFichierCoordonnees(const QString& fichier);

inline constexpr char kSectionCoordonnees[] = "Etablissement";

} // namespace vex::install
