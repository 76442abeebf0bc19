// The work `client` does on a workstation: the installation's shared libraries into the system
// folder (each counted as a shared file), then the product's shortcut on the desktop. Runs on the
// window's thread; the window hands in its side of the contract (texts, the marker's tick) and what
// shows the step.
#pragma once

#include "client/etat_installation.h"
#include "common/window_contract.h"
#include "platform/platform.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vex::client {

// What the client's window shows beside the contract.
struct RetoursFenetre {
    std::function<void(const QString&)> afficherEtape; // the step label
    std::function<void(bool)> activerMinuterie; // the marker's timer
};

class DeploiementClient {
public:
    DeploiementClient(platform::Platform& platform, WindowContract& fenetre,
        const EtatInstallation& etat, RetoursFenetre retours = {});

    // The installation folder's "dll" tree into the system folder, then `finaliser`.
    // A product without a row gets no shortcut: it would start nothing.
    void copierDll();
    // The files of `source` (a folder, or a folder followed by "*.*") into the same-named
    // places under `destination`. Folders missing there are not created and their files not
    // copied; a file that cannot be replaced (in use) is kept as it is.
    void copierArborescence(const QString& source, const QString& destination);
    void finaliser();
    // The shortcut `nom` + ".LNK" on the desktop (the folder made when missing), starting
    // `cible` in its own folder.
    void creerRaccourci(const QString& cible, const QString& nom, const QString& argument);
    // The shortcut goes on the desktop every user sees instead of the current user's: an
    // unattended run is started as the computer account, whose own desktop nobody sees.
    void placerSurBureauCommun(bool commun) { bureauCommun_ = commun; }

    // Files `copierArborescence` left missing at the destination since the last `copierDll`.
    const QStringList& fichiersNonCopies() const { return nonCopies_; }
    // A copy error was shown since the last `copierDll`.
    bool copieEchouee() const { return copieEchouee_; }
    // The shortcut could not be written (the error was shown).
    bool raccourciEchoue() const { return raccourciEchoue_; }

private:
    void echecRaccourci(const QString& cause);

    platform::Platform& platform_;
    WindowContract& fenetre_;
    EtatInstallation etat_;
    RetoursFenetre retours_;
    QStringList nonCopies_;
    bool copieEchouee_ = false;
    bool raccourciEchoue_ = false;
    bool bureauCommun_ = false;
    bool compterBibliotheques_ = false; // while copierDll copies into the system folder

    void erreurCopieDll(const QString& texte);
    // One user more for a library copied into the system folder; raises with a French text.
    void compter(const platform::fs::path& copie, bool existaitAvant);
};

} // namespace vex::client
