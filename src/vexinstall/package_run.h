// Running a package and what surrounds it: the old manuals, the desktop shortcut, the network
// edition's folder.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace vex {
class WindowContract;
}
#include "platform/platform.h"

namespace vex::platform {
class HeldFile;
} // namespace vex::platform

namespace vex::vexinstall {

struct ResultatExecution {
    bool reussi = false;
    QString echec; // why not, in French: a package that could not start, or its exit code
    std::optional<int> code; // the package's exit code, none when it could not start
};

// Starts the package and waits for its end, the window painting meanwhile. Success only for
// the exit codes the platform counts as success. The file gets the execute permission it needs
// (on Windows any program file runs). `tenu` is the file as it was checked, held: the package
// starts only when `fichier` still leads to it.
ResultatExecution ExecuterEtAttendre(platform::Platform& platform, const QString& fichier,
    const QString& parametres, bool visible, WindowContract& window,
    platform::Attendance presence = platform::Attendance::Attended,
    const platform::HeldFile* tenu = nullptr);

// Deletes the PDF manuals of "manuel" in the program folder; a file that resists is skipped.
void SupprimerManuels(platform::Platform& platform, const QString& programFolder);

// The desktop shortcut `nom` + ".LNK", on every user's desktop when `commun`, the desktop
// folder made when missing; raises when the shortcut is not written.
void CreerRaccourciBureau(platform::Platform& platform, const QString& cible, const QString& nom,
    const QString& demarrerDans, const QString& arguments, bool commun = false);

// The network edition's "chronalis" folder under Program Files, when missing.
void CreerDossierReseau(platform::Platform& platform, const QString& strNomExeFinal);

// A pause that keeps the window alive.
void Attendre(WindowContract& window, std::chrono::milliseconds duree);

} // namespace vex::vexinstall
