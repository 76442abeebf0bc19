// How a run of the download centre ends, and the one mapping from that to the program's exit
// status, for the window and the unattended run alike.
#pragma once

#include "common/exit_status.h"
#include "vexinstall/transfer_failure.h"

#include <optional>

namespace vex::vexinstall {

enum class Denouement {
    RienFait, // nothing was tried: the window was closed
    ProduitIllisible, // "_logver.lic" missing or unusable
    PaquetAbsent, // "cd": the package is not beside the program
    ReseauIndisponible, // a transfer failed on the network
    PasEncoreDisponible, // the package is not published yet
    ProcedureManuelle, // the package must be fetched by hand
    SignatureRefusee, // missing, wrong, no key, or no person to accept a package without one
    PaquetNonConfirme, // a person declined a package without signature
    EcritureImpossible, // the package or the shortcut could not be written
    PaquetEchoue, // the package could not start, or ended with a failure code
    PaquetInstalle,
    RedemarrageNecessaire, // the package asks for a restart
    RedemarrageLance, // the package started one
};

ExitStatus statutDe(Denouement denouement);

// The end of a failed download.
Denouement denouementDe(EchecTransfert echec);

// The end of a package's run: `reussi` as the platform counts its exit `code`, none when it
// could not start.
Denouement denouementExecution(bool reussi, std::optional<int> code);

} // namespace vex::vexinstall
