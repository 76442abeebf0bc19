// What a run of `client` came to, and the one status it ends with: the window and the
// unattended run hand in what happened and end alike.
#pragma once

#include "common/exit_status.h"

namespace vex::client {

struct IssueClient {
    bool sourceAbsente = false; // the descriptor could not be read
    bool autreExecution = false; // another run held the workstation too long
    bool bibliothequesEchouees = false; // a library not copied, counted or removed
    bool raccourciEchoue = false; // a shortcut not written or not removed
    bool droitsRefuses = false; // the failed libraries: the system folder refuses this account
    bool annule = false; // the user confirmed "Annuler"
    bool produitConnu = true; // the client table has a row for the folder's product
};

// What happened to the workstation outranks the user's cancellation, which the run never cuts
// short; a product without a row is told only when nothing failed.
ExitStatus statutClient(const IssueClient& issue);

} // namespace vex::client
