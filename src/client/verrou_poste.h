// Runs of `client` on one workstation take turns, whatever their account (a start-up script
// as the computer account, a user's window): each library is replaced, counted and removed by
// one run at a time.
#pragma once

#include "platform/platform.h"

#include <QString>

#include <functional>
#include <memory>

namespace vex::client {

inline constexpr char16_t kAutreExecution[]
    = u"Une autre installation de ce poste est en cours depuis trop longtemps : relancez "
      u"l'installation plus tard.";

struct VerrouPoste {
    std::unique_ptr<platform::MachineLock> verrou; // null: not obtained
    QString erreur; // in French, when the lock could not be made at all
};

// Waits at most five minutes (VEXCD_ATTENTE_POSTE, in seconds, sets another wait), running
// `entreTemps` meanwhile.
VerrouPoste prendreVerrouPoste(
    platform::Platform& platform, const std::function<void()>& entreTemps = {});

} // namespace vex::client
