// `install /quiet`: the wizard's installation, or the uninstall page's work, without a window,
// for IT staff who install a school's server from a script.
#pragma once

#include "common/command_line.h"
#include "common/run_log.h"
#include "platform/platform.h"

#include <QList>
#include <QString>

namespace vex::install {

// The options `install` takes beyond "/quiet" and "/log".
QList<common::Option> optionsSansFenetre();

// Installs from the media (or uninstalls from an installed folder with "/uninstall") as the
// command line asks; returns the exit status (common/exit_status.h).
int installationSilencieuse(
    const common::ParsedCommandLine& ligne, platform::Platform& platform, common::RunLog& log);

// The installer's usual log, "log.conf" beside it.
QString journalParDefaut();

} // namespace vex::install
