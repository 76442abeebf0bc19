// Where the vendor publishes its general conditions of service.
#pragma once

#include <QString>

namespace vex::install {

inline constexpr char16_t kAdresseConditionsParDefaut[]
    = u"http://www.vexcd.fr/CGS-NORVANE-SOFTWARE-2021-03.pdf";

// The terms document address: "terms_document" of [pages] in the suite's settings file
// "vexinstall.ini", read beside the program or, on the media, in "commun"; else the default.
QString AdresseConditionsGenerales(const QString& repertoireProgramme);

} // namespace vex::install
