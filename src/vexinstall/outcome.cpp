/*
 * Turns the ending of a download centre run into the program's exit status, a failed transfer's
 * kind into an ending, and a package's run into an ending, so that the window and the unattended
 * run report the same case alike.
 */
#include "vexinstall/outcome.h"

namespace vex::vexinstall {

ExitStatus statutDe(Denouement denouement)
{
    switch (denouement) {
    case Denouement::RienFait:
    case Denouement::PaquetNonConfirme: return ExitStatus::Cancelled;
    case Denouement::ProduitIllisible:
    case Denouement::PaquetAbsent: return ExitStatus::SourceAbsent;
    case Denouement::ReseauIndisponible:
    case Denouement::PasEncoreDisponible: return ExitStatus::RetryLater;
    case Denouement::ProcedureManuelle: return ExitStatus::ManualProcedureNeeded;
    case Denouement::SignatureRefusee: return ExitStatus::SignatureRefused;
    case Denouement::EcritureImpossible:
    case Denouement::PaquetEchoue: return ExitStatus::Failed;
    case Denouement::PaquetInstalle: return ExitStatus::Success;
    case Denouement::RedemarrageNecessaire: return ExitStatus::RestartNeeded;
    case Denouement::RedemarrageLance: return ExitStatus::RestartStarted;
    }
    // Reached only for a value outside the enumeration, such as one cast from an integer: it
    // counts as a failure.
    return ExitStatus::Failed;
}

Denouement denouementDe(EchecTransfert echec)
{
    switch (echec) {
    case EchecTransfert::Reseau: return Denouement::ReseauIndisponible;
    case EchecTransfert::PasEncoreDisponible: return Denouement::PasEncoreDisponible;
    case EchecTransfert::Signature: return Denouement::SignatureRefusee;
    case EchecTransfert::Ecriture: return Denouement::EcritureImpossible;
    case EchecTransfert::Aucun:
    case EchecTransfert::Indisponible: break;
    }
    // Aucun, Indisponible and any unknown value leave the package to be fetched by hand.
    return Denouement::ProcedureManuelle;
}

Denouement denouementExecution(bool reussi, std::optional<int> code)
{
    // A package speaks Windows Installer's codes, which the suite's table passes on.
    if (!reussi)
        return Denouement::PaquetEchoue;
    // An exit code equal to one of the suite's own restart statuses becomes a restart ending.
    if (code == exitCode(ExitStatus::RestartStarted))
        return Denouement::RedemarrageLance;
    if (code == exitCode(ExitStatus::RestartNeeded))
        return Denouement::RedemarrageNecessaire;
    return Denouement::PaquetInstalle;
}

} // namespace vex::vexinstall
