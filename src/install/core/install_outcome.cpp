/*
 * Maps a run's Issue to the process exit status and merges each step's issue into the run's.
 */
#include "install/core/install_outcome.h"

namespace vex::install {

ExitStatus statutDe(Issue issue)
{
    switch (issue) {
    case Issue::Termine: return ExitStatus::Success;
    case Issue::Annule: return ExitStatus::Cancelled;
    case Issue::CopieEchouee: return ExitStatus::Failed;
    case Issue::DroitsInsuffisants: return ExitStatus::AccessDenied;
    case Issue::SaisieRefusee: return ExitStatus::InputRefused;
    case Issue::LigneRefusee: return ExitStatus::BadCommandLine;
    }
    // Reached only for a value outside the enum's cases.
    return ExitStatus::Failed;
}

Issue issueSuivante(Issue precedente, Issue nouvelle)
{
    // A cancellation never hides an earlier issue: (CopieEchouee, Annule) stays CopieEchouee.
    return nouvelle == Issue::Annule ? precedente : nouvelle;
}

} // namespace vex::install
