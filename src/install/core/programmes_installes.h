// The product's entry in Windows' list of installed programs, which inventory and removal
// tools read: written after the installation, removed by the uninstallation.
#pragma once

#include "platform/platform.h"

#include <QString>

namespace vex::install {

// "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\" + the product's own key name.
QString CleProgrammesInstalles(const QString& registreLogiciel);

struct ProgrammeInstalle {
    QString RegistreLogiciel;
    QString NomLogiciel;
    QString VersionLogiciel;
    QString ExeName;
    QString DossierInstall;
    QString Desinstalleur; // the file name of the installed uninstaller, in DossierInstall
};

// Writes the entry, with the folder's size; false when the registry refused it.
bool InscrireProgrammeInstalle(platform::Platform& platform, const ProgrammeInstalle& programme);
// Deletes the entry; true when it is gone (or was never there).
bool SupprimerProgrammeInstalle(platform::Platform& platform, const QString& registreLogiciel);

namespace textes {
inline const QString ProgrammeNonInscrit
    = QStringLiteral("Le logiciel n'a pas pu être ajouté à la liste des programmes installés "
                     "de Windows : ");
} // namespace textes

} // namespace vex::install
