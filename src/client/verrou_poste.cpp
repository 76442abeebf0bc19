/*
 * Takes the workstation-wide lock named "client-poste" through the platform, waiting the
 * configured time and calling `entreTemps` meanwhile. A platform failure becomes a French message
 * in `erreur`, so the caller gets a result and no exception.
 */
#include "client/verrou_poste.h"

#include <QByteArray>

using namespace Qt::StringLiterals;

namespace vex::client {

namespace {

std::chrono::milliseconds attente()
{
    bool lu = false;
    // `lu` is false when the variable is unset or not a number, and a negative value is refused
    // too: "abc" or "-3" gives 300 s, while "0" gives no wait at all.
    const int secondes = qEnvironmentVariableIntValue("VEXCD_ATTENTE_POSTE", &lu);
    return std::chrono::seconds(lu && secondes >= 0 ? secondes : 5 * 60);
}

} // namespace

VerrouPoste prendreVerrouPoste(
    platform::Platform& platform, const std::function<void()>& entreTemps)
{
    VerrouPoste resultat;
    try {
        // When this call raises, `verrou` stays null and `erreur` is the only sign of the failure.
        resultat.verrou = platform.lockMachineWide("client-poste", attente(), entreTemps);
    } catch (const platform::PlatformError& erreur) {
        resultat.erreur = u"Impossible de réserver le poste pour l'installation ("_s
            + QString::fromLocal8Bit(erreur.what()) + u')';
    }
    return resultat;
}

} // namespace vex::client
