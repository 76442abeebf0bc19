/*
 * Ranks a run's outcome, and the first match wins: missing descriptor, another run, refused
 * rights, failures, cancellation, unknown product, else Success. So a cancelled run whose copy
 * failed still returns Failed.
 */
#include "client/statut_client.h"

namespace vex::client {

ExitStatus statutClient(const IssueClient& issue)
{
    if (issue.sourceAbsente)
        return ExitStatus::SourceAbsent;
    if (issue.autreExecution)
        return ExitStatus::AnotherRunInProgress;
    if (issue.bibliothequesEchouees && issue.droitsRefuses)
        return ExitStatus::AccessDenied;
    if (issue.bibliothequesEchouees || issue.raccourciEchoue)
        return ExitStatus::Failed;
    if (issue.annule)
        return ExitStatus::Cancelled;
    if (!issue.produitConnu)
        return ExitStatus::NothingToDeploy;
    return ExitStatus::Success;
}

} // namespace vex::client
