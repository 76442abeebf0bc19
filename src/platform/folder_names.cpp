/*
 * Keeps two views of one folder's entry names: the exact names, and a map from each case-folded
 * name to the smallest name that folds to it. find() tries the exact set first and the map second.
 * The constructor fills both through added(), and added() and removed() keep them in step
 * afterwards.
 */
#include "platform/folder_names.h"

#include "platform/text_encoding.h"

#include <system_error>

namespace vex::platform {

namespace fs = std::filesystem;

FolderNames::FolderNames(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
        added(it->path().filename().string());
}

std::optional<std::string> FolderNames::find(const std::string& name) const
{
    if (exact_.count(name) != 0)
        return name;
    const auto folded = folded_.find(foldCaseUtf8(name));
    if (folded == folded_.end())
        return std::nullopt;
    return folded->second;
}

void FolderNames::added(const std::string& name)
{
    // A name already listed changes nothing, so listing it twice cannot displace the chosen name.
    if (!exact_.insert(name).second)
        return;
    auto [it, inserted] = folded_.try_emplace(foldCaseUtf8(name), name);
    // The comparison is byte-wise: of "Readme" and "README", "README" is kept, since 'E' sorts
    // before 'e'.
    if (!inserted && name < it->second)
        it->second = name;
}

void FolderNames::removed(const std::string& name)
{
    if (exact_.erase(name) == 0)
        return;
    const std::string key = foldCaseUtf8(name);
    const auto it = folded_.find(key);
    // The map is only touched when the removed name was the one chosen for its key; otherwise the
    // choice still holds.
    if (it == folded_.end() || it->second != name)
        return;
    folded_.erase(it);
    // Every remaining name is scanned, and the smallest one that folds to the same key takes the
    // freed place. When none is left, the key stays absent.
    for (const std::string& other : exact_) {
        if (foldCaseUtf8(other) != key)
            continue;
        auto [smallest, inserted] = folded_.try_emplace(key, other);
        if (!inserted && other < smallest->second)
            smallest->second = other;
    }
}

} // namespace vex::platform
