// The one case-insensitive name lookup of the suite: Windows compares names without regard to
// case, so a name asked for is found among the names of its folder that way, an exact match
// winning, else the smallest name that folds alike (the answer then does not depend on the
// order of the folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vex::platform {

class FolderNames {
public:
    // A folder known to be empty, such as one just created: nothing is listed.
    FolderNames() = default;
    // Lists `folder` once (an unreadable folder has no names).
    explicit FolderNames(const std::filesystem::path& folder);

    // The name of the entry that answers to `name`, nullopt when none does.
    std::optional<std::string> find(const std::string& name) const;

    // Keeps the names true after the caller removed and created entries.
    void added(const std::string& name);
    void removed(const std::string& name);

private:
    std::unordered_set<std::string> exact_;
    std::unordered_map<std::string, std::string> folded_; // folded name -> smallest name
};

} // namespace vex::platform
