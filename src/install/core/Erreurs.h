// The installer raises the errors every program shares.
#pragma once

#include "common/Erreurs.h"

namespace vex::install {

using common::EInOutError;
using common::Exception;
using common::MessageErreur;
using common::NomClasseErreur;

} // namespace vex::install
