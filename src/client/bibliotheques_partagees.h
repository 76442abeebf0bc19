// The libraries `client` puts into the system folder are shared with other programs: each is
// counted as installers count shared files on Windows (SharedDLLs: the file's full path, the
// number of its users). The workstation keeps, per product, which libraries and shortcuts it
// counted, so that a run started again at every start-up counts a library once, and the
// uninstallation knows what to give back.
#pragma once

#include "platform/platform.h"

#include <QString>
#include <QStringList>

namespace vex::client {

inline constexpr char16_t kCleSharedDlls[]
    = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// The workstation's record of the product of descriptor code `code`.
QString cleInventaire(const QString& code);

class InventairePoste {
public:
    InventairePoste(platform::Platform& platform, const QString& code);

    // Counts the library `fichier` as one user more, once per product: `existaitAvant` says
    // it was in the system folder before this copy; such a file without a count gets one for
    // its unknown owner too (2), so that it is never deleted. Raises PlatformError.
    void compterBibliotheque(const platform::fs::path& fichier, bool existaitAvant);
    // Remembers a shortcut written for the product. Raises PlatformError.
    void noterRaccourci(const platform::fs::path& fichier);

    struct Liberation {
        QStringList supprimees; // libraries deleted: their count fell to zero
        QStringList conservees; // still used by another program, or there before
        QStringList echecs; // could not be deleted or uncounted: kept in the record
        bool droitsRefuses = false; // the registry refuses this account's writes
    };
    // Gives back every counted library (one user less, deleted at zero) and forgets the
    // product once all went well.
    Liberation libererBibliotheques();
    // The shortcuts written for the product; the record forgets them.
    QStringList raccourcisNotes();
    void oublierRaccourci(const QString& fichier);
    // Deletes the record once it holds nothing more.
    void oublierSiVide();

private:
    platform::Platform& platform_;
    QString cle_;
};

// A path as Windows writes it in the registry (its own separators).
std::u16string nomRegistre(const platform::fs::path& fichier);

} // namespace vex::client
