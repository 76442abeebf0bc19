// Installation media built on disk for the deployment tests: files with a given content,
// read-only files and folders, as a media tree made on Windows would carry them.
#pragma once

#include "files.h"

#include <filesystem>
#include <map>
#include <string>

namespace vex::test {

class MediaBuilder {
public:
    explicit MediaBuilder(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    // Writes `relative` (its folders created) with `content`; read-only when asked.
    std::filesystem::path file(
        const std::string& relative, const std::string& content, bool readOnly = false);
    // Takes the write bits off a folder (after its files are written).
    void readOnlyFolder(const std::string& relative);

    // The media of the network edition: program, client, library and common files, the
    // download centre and, when asked, the settings file. "commun" is written in lower case
    // while the copy plan names "Commun\\DX".
    static MediaBuilder standard(const std::filesystem::path& root, bool withSettings = true);
    // What the copy plan puts in the installation folder from the standard media (with its
    // settings file), by relative path, with contents.
    static std::map<std::string, std::string> standardInstallation();

private:
    std::filesystem::path root_;
};

// Every regular file under `folder`, by relative path, with its content.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder);
bool ownerWritable(const std::filesystem::path& path);

} // namespace vex::test
