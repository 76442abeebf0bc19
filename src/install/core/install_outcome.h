// What an installation or an uninstallation by `install` came to, and the exit status that
// tells it: the window and the unattended run map it here alike.
#pragma once

#include "common/exit_status.h"

namespace vex::install {

enum class Issue {
    Termine, // installed (the download centre started) or uninstalled
    Annule, // the user left before the job was done
    CopieEchouee, // a file could not be copied, or the download centre could not start
    DroitsInsuffisants, // the registry or the folder refused the writes
    SaisieRefusee, // the establishment details or the installation folder refused
    LigneRefusee, // the command line asks for what cannot be done from here
};

ExitStatus statutDe(Issue issue);

// The outcome of a window after another wizard: leaving a later one does not undo what an
// earlier one came to, so a failure stays until a later run succeeds or fails otherwise.
Issue issueSuivante(Issue precedente, Issue nouvelle);

} // namespace vex::install
