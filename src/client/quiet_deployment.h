// `client /quiet`: the window's work on a workstation without the window, for deployment tools
// (a domain's start-up script): the texts go to the log, the outcome to the exit status.
#pragma once

#include "common/run_log.h"
#include "platform/platform.h"

#include <QString>

namespace vex::client {

// Prepares the workstation for the product of `dossierInstall` (with its trailing separator);
// returns the exit status (common/exit_status.h).
int deploiementSilencieux(
    platform::Platform& platform, const QString& dossierInstall, common::RunLog& log);

// `client /quiet /uninstall`: removes the product's shortcuts from both desktops and gives
// back the libraries the workstation counted (deleted once no program uses them any more).
// A second run finds nothing to do and ends with success.
int desinstallationSilencieuse(
    platform::Platform& platform, const QString& dossierInstall, common::RunLog& log);

// Whether this account may not write into the system folder: the cause a failed copy is
// told with, whichever face ran it.
bool dossierSystemeRefuse(platform::Platform& platform);

// The log of a run without "/log": in the workstation's temporary folder, since the
// installation folder is shared by every workstation.
QString journalParDefaut();

} // namespace vex::client
