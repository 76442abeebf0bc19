// The walk under the installers' folder copies: every file of a source tree is handed, with its
// counterpart under the destination, to a copy policy of the caller. What to do with a missing
// destination folder is the caller's choice too: `install` creates it, `client` leaves the
// files of that folder alone.
//
// Names are compared as Windows compares them, without regard to case: the source folder
// ("Commun" or "commun"), destination folders and destination files are resolved that way,
// an exact match winning.
#pragma once

#include "platform/platform.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vex::common {

namespace fs = std::filesystem;

enum class MissingFolder {
    Skip, // the files of a folder missing at the destination are not copied, silently
    Create, // created, one level only (a missing parent is not created)
};

// One file of the source tree and its place under the destination.
struct WalkedFile {
    fs::path source;
    fs::path destination; // destination folder + the source's name, exactly
    // The entry of the destination folder with that name in any case, when there is one.
    std::optional<fs::path> existing;
    int depth = 0; // 0 for the files of the top folder
};

struct FolderWalkOptions {
    MissingFolder missingFolder = MissingFolder::Skip;
    // Where the installers advance their marker: after preparing the source and the
    // destination of each folder, and after its listing when `tickAfterListing` is set.
    std::function<void()> tick;
    bool tickAfterListing = false;
    // Handles one file; it may raise (std::exception): see `fileError`.
    std::function<void(const WalkedFile&)> handleFile;
    // Gets the text of an error raised while handling one file; the walk goes on.
    std::function<void(const QString& errorText)> fileError;
    // The folder the walk never leaves at the destination: a destination folder below it that
    // is a link (or a junction) is not entered, so nothing is written where it points.
    std::optional<fs::path> destinationRoot;
};

struct FolderWalkResult {
    bool sourceFound = false; // false: the top source folder is missing or cannot be listed
    // Source folders that exist but could not be listed (no right to read them): their files
    // were not handed to the policy.
    std::vector<fs::path> foldersNotListed;
    std::vector<fs::path> foldersNotCreated; // with MissingFolder::Create
    std::vector<fs::path> foldersSkipped; // with MissingFolder::Skip
    std::vector<fs::path> linksNotFollowed; // below `destinationRoot`
};

// Walks `source`, a folder or a folder followed by "*.*", into `destination`. Surrounding
// blanks and control characters and one trailing separator ("/" or "\\") are removed from
// both. Entries of every kind are listed (hidden ones included), in name order; a folder
// reached twice through links is walked once.
FolderWalkResult walkFolder(platform::Platform& platform, const QString& source,
    const QString& destination, const FolderWalkOptions& options);

// The steps both copy policies are made of.
enum class Overwrite { No, Yes };
// Deletes the file's counterpart at the destination (in any case); failure is ignored, which
// keeps a file in use. False when nothing was deleted.
bool deleteCounterpart(platform::Platform& platform, const WalkedFile& file);
// Copies the file to the destination. With Overwrite::No an entry of that name in any case is
// kept as it is. True when the destination now holds the copy.
bool copyToDestination(platform::Platform& platform, const WalkedFile& file, Overwrite overwrite);
// Leaves only the archive attribute on the destination entry (read-only, hidden, system off).
bool setDestinationArchiveOnly(platform::Platform& platform, const WalkedFile& file);

// Paths as the walk and its policies pass them to Qt and back.
fs::path toPath(const QString& path);
QString fromPath(const fs::path& path);

} // namespace vex::common
