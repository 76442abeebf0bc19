/*
 * Writes and deletes the product's entry in Windows' list of installed programs through the
 * platform's registry. InscrireProgrammeInstalle opens or creates the key named by
 * CleProgrammesInstalles. It then writes the display strings, the quoted uninstaller command for
 * the plain and quiet cases, and the folder's size measured by tailleEnKo.
 * SupprimerProgrammeInstalle deletes the same key. Both turn a PlatformError into false, so
 * callers only see success or failure.
 */
#include "install/core/programmes_installes.h"

#include <QDir>

#include <algorithm>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

namespace fs = std::filesystem;

// In KB, as the list shows it; links are counted as links, never followed.
std::uint32_t tailleEnKo(const fs::path& dossier)
{
    std::uintmax_t octets = 0;
    std::error_code erreur;
    // The walk stops at the first error the iterator itself reports, for example an unreadable
    // subfolder, so the size then counts only what was walked before it.
    for (fs::recursive_directory_iterator it(dossier, erreur), fin; !erreur && it != fin;
         it.increment(erreur)) {
        // Each entry has its own error code, so a failed check on one entry does not end the walk.
        std::error_code ignore;
        if (it->is_regular_file(ignore) && !it->is_symlink(ignore))
            octets += it->file_size(ignore);
    }
    // Rounds up to whole KB and caps at 0xFFFFFFFF so the value fits the DWORD it is written as: 1
    // byte gives 1, 1024 gives 1, 1025 gives 2.
    return static_cast<std::uint32_t>(
        std::min<std::uintmax_t>((octets + 1023) / 1024, 0xFFFFFFFFu));
}

// Quotes the path with native separators so that a folder holding spaces stays one program path in
// the uninstall command.
QString cite(const QString& chemin)
{
    return u'"' + QDir::toNativeSeparators(chemin) + u'"';
}

} // namespace

QString CleProgrammesInstalles(const QString& registreLogiciel)
{
    // The key is the fixed Uninstall path, then "VEXCD_", then the product's key name: for a name
    // "X" it is "...\Uninstall\VEXCD_X".
    return u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEXCD_"_s + registreLogiciel;
}

bool InscrireProgrammeInstalle(platform::Platform& platform, const ProgrammeInstalle& programme)
{
    const QDir dossier(programme.DossierInstall);
    // Built once, because both the plain and the quiet uninstall commands start with it.
    const QString desinstalleur = cite(dossier.filePath(programme.Desinstalleur));
    try {
        // Create access opens the key or makes it; a null key counts as a refusal, like a thrown
        // PlatformError.
        std::unique_ptr<platform::RegistryKey> cle = platform.registry().openKey(
            CleProgrammesInstalles(programme.RegistreLogiciel).toStdU16String(),
            platform::KeyAccess::Create);
        if (!cle)
            return false;
        // Converts each QString value to UTF-16 for the registry call.
        auto texte = [&](std::u16string_view nom, const QString& valeur) {
            cle->writeString(nom, valeur.toStdU16String());
        };
        texte(u"DisplayName", programme.NomLogiciel);
        texte(u"DisplayVersion", programme.VersionLogiciel);
        texte(u"Publisher", u"VEXCD"_s);
        texte(u"InstallLocation", QDir::toNativeSeparators(programme.DossierInstall));
        texte(u"DisplayIcon", QDir::toNativeSeparators(dossier.filePath(programme.ExeName)));
        // Started from the installed folder, the installer is the uninstaller.
        texte(u"UninstallString", desinstalleur);
        // Adds the same switches that the unattended usage text gives for an uninstallation.
        texte(u"QuietUninstallString", desinstalleur + u" /quiet /uninstall"_s);
        cle->writeDword(
            u"EstimatedSize", tailleEnKo(fs::path(programme.DossierInstall.toStdU16String())));
        // The suite has no repair nor change of features to offer.
        cle->writeDword(u"NoModify", 1);
        cle->writeDword(u"NoRepair", 1);
        return true;
    } catch (const platform::PlatformError&) {
        return false;
    }
}

bool SupprimerProgrammeInstalle(platform::Platform& platform, const QString& registreLogiciel)
{
    const std::u16string cle = CleProgrammesInstalles(registreLogiciel).toStdU16String();
    try {
        // True when deleteKey reports the deletion, or when the key does not exist afterwards; so
        // a key that was never there counts as removed, and only a key that is still present is a
        // failure.
        return platform.registry().deleteKey(cle) || !platform.registry().keyExists(cle);
    } catch (const platform::PlatformError&) {
        return false;
    }
}

} // namespace vex::install
