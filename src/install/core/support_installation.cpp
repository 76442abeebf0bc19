/*
 * Tells the installation media from an installed folder by looking for two subfolders beside the
 * program. The platform matches each name without regard to case, and the match must be a
 * directory.
 */
#include "install/core/support_installation.h"

#include <filesystem>

namespace vex::install {

bool EstSupportInstallation(platform::Platform& platform, const QString& repertoireProgramme)
{
    auto dossier = [&](const char16_t* nom) {
        const std::optional<std::filesystem::path> trouve = platform.resolveNoCase(
            std::filesystem::path(repertoireProgramme.toStdU16String()) / std::u16string(nom));
        std::error_code erreur;
        // A match that is a file, or a check that fails, counts as absent, because this
        // is_directory overload returns false on error.
        return trouve && std::filesystem::is_directory(*trouve, erreur);
    };
    return dossier(u"ishield") && dossier(u"commun");
}

} // namespace vex::install
