/*
 * Builds a folder tree of test files under a root, sets some files and one folder read-only, and
 * gives a map of relative paths to contents to compare against. standard() creates the tree
 * through file() and readOnlyFolder(). Because a folder's write bits are removed only after its
 * files are written, the order of those calls matters. filesUnder() reads a tree back into a map
 * keyed by path relative to the folder, and ownerWritable() checks one permission bit.
 */
#include "media_builder.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vex::test {

namespace fs = std::filesystem;

MediaBuilder::MediaBuilder(fs::path root)
    : root_(std::move(root))
{
    // Creates the root even when no file is ever written; an existing root is left as it is.
    fs::create_directories(root_);
}

fs::path MediaBuilder::file(const std::string& relative, const std::string& content, bool readOnly)
{
    const fs::path path = root_ / relative;
    // Creates missing parent folders, so a nested path such as Modeles/Lettres/lettre.rtf needs no
    // earlier setup.
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, before any permission change.
    // Binary mode writes "\r\n" unchanged.
    std::ofstream(path, std::ios::binary) << content;
    // Only the write bits are removed; read and execute bits stay.
    if (readOnly)
        fs::permissions(path,
            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
            fs::perm_options::remove);
    return path;
}

void MediaBuilder::readOnlyFolder(const std::string& relative)
{
    fs::permissions(root_ / relative,
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
        fs::perm_options::remove);
}

MediaBuilder MediaBuilder::standard(const fs::path& root, bool withSettings)
{
    MediaBuilder media(root);
    media.file("ishield/CHRr/22/chrwres.exe", "programme 22");
    media.file("ishield/CHRr/22/_logver.lic", "CHR;22;2.4;CHR;Chronalis Réseau", true);
    media.file("ishield/CHRr/22/Modeles/Lettres/lettre.rtf", "lettre", true);
    media.file("ishield/CHRr/22/Protege/lecture.txt", "lecture seule");
    // Runs after lecture.txt is written, because the folder loses its write bits here.
    media.readOnlyFolder("ishield/CHRr/22/Protege");
    media.file("ishield/CHRr/client/chrclient.exe", "client du produit");
    media.file("ishield/client/client.exe", "client réseau");
    media.file("ishield/deploi/deploi.txt", "déploiement");
    media.file("commun/DX/libeay32.dll", "ssl 1");
    media.file("commun/DX/SSLEAY32.DLL", "ssl 2");
    media.file("commun/DX/midas.dll", "midas", true);
    media.file("commun/DX/ancien/libeay32.dll", "ssl ancien");
    media.file("commun/_dll/commun.bpl", "commun");
    media.file("commun/vexinstall.exe", "centre de téléchargement", true);
    // Without settings, the tree has no wssntconfig.ini, although standardInstallation() always
    // lists it.
    if (withSettings)
        media.file("wssntconfig.ini", "[Proxy]\r\n");
    return media;
}

std::map<std::string, std::string> MediaBuilder::standardInstallation()
{
    return {
        { "chrwres.exe", "programme 22" },
        { "_logver.lic", "CHR;22;2.4;CHR;Chronalis Réseau" },
        { "Modeles/Lettres/lettre.rtf", "lettre" },
        { "Protege/lecture.txt", "lecture seule" },
        { "chrclient.exe", "client du produit" },
        { "client.exe", "client réseau" },
        { "deploi.txt", "déploiement" },
        // The SSL libraries stay out of the top folder, not out of its sub-folders.
        { "midas.dll", "midas" },
        { "ancien/libeay32.dll", "ssl ancien" },
        { "dll/libeay32.dll", "ssl 1" },
        { "dll/SSLEAY32.DLL", "ssl 2" },
        { "dll/midas.dll", "midas" },
        { "dll/ancien/libeay32.dll", "ssl ancien" },
        { "commun.bpl", "commun" },
        { "vexinstall.exe", "centre de téléchargement" },
        { "wssntconfig.ini", "[Proxy]\r\n" },
    };
}

std::map<std::string, std::string> filesUnder(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // Folders are visited but skipped, so only regular files become keys.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    }
    return files;
}

bool ownerWritable(const fs::path& path)
{
    // Only the owner bit is tested, and fs::status follows symlinks.
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

} // namespace vex::test
