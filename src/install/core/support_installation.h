// Whether `install` runs from the installation media or from an installed product's folder:
// the window and the unattended run decide it alike.
#pragma once

#include "platform/platform.h"

#include <QString>

namespace vex::install {

// A media holds the folders "ishield" and "commun" beside the program, in any case (a media
// written on Windows may name them "ISHIELD" or "Commun").
bool EstSupportInstallation(platform::Platform& platform, const QString& repertoireProgramme);

} // namespace vex::install
