// Why a package transfer failed, as a kind: what follows (the exit status, what an unattended
// run advises) is decided on the kind, never on the words of the message.
#pragma once

namespace vex::vexinstall {

enum class EchecTransfert {
    Aucun,
    Reseau, // no connection, log-in or certificate refused, transfer cut off or stalled
    PasEncoreDisponible, // the server has no package yet
    Indisponible, // the server will not give it (refused, or its announced date is past)
    Signature, // missing or wrong, or no key to check it
    Ecriture, // the package could not be written on this computer
};

} // namespace vex::vexinstall
