#include "common/folder_walk.h"

#include "platform/folder_names.h"
#include "platform/text_encoding.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace vex::common {

namespace {

// Trims as the installers always did: every character up to the blank counts as blank.
QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString withoutTrailingSeparator(const QString& text)
{
    if (text.size() > 1 && (text.endsWith(u'/') || text.endsWith(u'\\')))
        return text.chopped(1);
    return text;
}

QString prepared(const QString& text)
{
    return withoutTrailingSeparator(trimmed(text));
}

// A name as the walk keeps it, made a path again: path::string() gives UTF-8 on Windows too,
// where a path made from a narrow string would read it in the C library's code page.
fs::path component(const std::string& name)
{
    return fs::path(std::u8string(name.begin(), name.end()));
}

struct Entry {
    std::string name; // UTF-8 on Windows
    bool folder = false;
    bool link = false;
    QString key; // the name as Qt compares it
};

std::optional<std::vector<Entry>> listing(const fs::path& folder)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    std::vector<Entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code typeError;
        std::string name = it->path().filename().string();
        QString key = fromPath(component(name));
        const bool link = it->is_symlink(typeError);
        entries.push_back({ std::move(name), it->is_directory(typeError), link, std::move(key) });
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        int folded = a.key.compare(b.key, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return entries;
}

// The names of one destination folder, listed once when the walk enters it, so that a file's
// counterpart is found without listing the folder again for every file.
class DestinationNames {
public:
    // `list`: false for a folder the walk has just created, which holds nothing to list.
    DestinationNames(const fs::path& folder, bool list)
        : folder_(folder)
        , names_(list ? platform::FolderNames(folder) : platform::FolderNames())
    { }

    std::optional<fs::path> find(const std::string& name) const
    {
        if (std::optional<std::string> found = names_.find(name))
            return folder_ / component(*found);
        return std::nullopt;
    }

    // After a file was handled: its counterpart may have gone and its copy have come.
    void refresh(const std::optional<fs::path>& before, const std::string& name)
    {
        if (before && !present(*before))
            names_.removed(before->filename().string());
        if (present(folder_ / component(name)))
            names_.added(name);
    }

private:
    fs::path folder_;
    platform::FolderNames names_;

    static bool present(const fs::path& path)
    {
        std::error_code ec;
        return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
    }
};

// The names of the listing that fold alike to another one: only for them can the handling of
// one file change what the next one finds at the destination.
std::unordered_set<std::string> foldTwins(const std::vector<Entry>& entries)
{
    std::unordered_map<std::string, int> counts;
    std::vector<std::string> folded;
    folded.reserve(entries.size());
    for (const Entry& entry : entries)
        ++counts[folded.emplace_back(platform::foldCaseUtf8(entry.name))];
    std::unordered_set<std::string> twins;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (counts[folded[i]] > 1)
            twins.insert(entries[i].name);
    }
    return twins;
}

class Walk {
public:
    Walk(platform::Platform& platform, const FolderWalkOptions& options)
        : platform_(platform)
        , options_(options)
    { }

    FolderWalkResult result;

    // A folder named by text: blanks trimmed, names resolved without regard to case.
    void folder(const QString& source, const QString& destination, int depth)
    {
        QString sourceFolder = prepared(source);
        tick();
        if (sourceFolder.endsWith(u"*.*"_s))
            sourceFolder = prepared(sourceFolder.chopped(3));
        std::optional<Target> target = destinationFolder(toPath(prepared(destination)));
        if (target && leadsOut(target->path))
            target.reset();
        tick();

        std::optional<fs::path> from = platform_.resolveNoCase(toPath(sourceFolder));
        std::optional<fs::path> real;
        if (from) {
            std::error_code ec;
            fs::path canonical = fs::canonical(*from, ec);
            real = ec ? *from : canonical;
        }
        contents(from, real, target, depth);
    }

private:
    // A destination folder and whether the walk has just created it (so it holds nothing).
    struct Target {
        fs::path path;
        bool created = false;
    };

    platform::Platform& platform_;
    const FolderWalkOptions& options_;
    std::set<fs::path> visited_;

    // A link below the destination root, which the walk does not follow.
    bool leadsOut(const fs::path& folder)
    {
        if (!options_.destinationRoot)
            return false;
        const fs::path relative = folder.lexically_relative(*options_.destinationRoot);
        if (relative.empty() || relative == "." || *relative.begin() == "..")
            return false;
        if (!platform_.isLink(folder))
            return false;
        result.linksNotFollowed.push_back(folder);
        return true;
    }

    void tick()
    {
        if (options_.tick)
            options_.tick();
    }

    // Lists `from` (whose path without links is `real`) into `target`, when both exist and the
    // folder was not walked before.
    void contents(const std::optional<fs::path>& from, const std::optional<fs::path>& real,
        const std::optional<Target>& target, int depth)
    {
        std::optional<std::vector<Entry>> entries;
        if (from && visited_.insert(*real).second) {
            entries = listing(*from);
            if (!entries)
                result.foldersNotListed.push_back(*from);
        }
        if (depth == 0)
            result.sourceFound = entries.has_value();
        if (entries && target) {
            DestinationNames names(target->path, !target->created);
            const std::unordered_set<std::string> twins = foldTwins(*entries);
            for (const Entry& entry : *entries) {
                if (entry.folder)
                    subfolder(*from, *real, entry, *target, names, depth + 1);
                else
                    file(*from / component(entry.name), target->path / component(entry.name), depth,
                        names, twins.count(entry.name) != 0);
            }
        }
        if (options_.tickAfterListing)
            tick();
    }

    // A folder of the listing: its name is exact, and its counterpart is looked up among the
    // names of the destination folder already at hand.
    void subfolder(const fs::path& from, const fs::path& real, const Entry& entry,
        const Target& parent, const DestinationNames& parentNames, int depth)
    {
        const fs::path named = component(entry.name);
        const QString name = fromPath(named);
        if (prepared(name) != name) { // a name the installers always trimmed
            folder(fromPath(from / named), fromPath(parent.path / named), depth);
            return;
        }
        tick();
        std::optional<Target> target;
        const fs::path wanted = parent.path / named;
        if (parent.created)
            target = missingFolder(wanted);
        else if (std::optional<fs::path> found = parentNames.find(entry.name)) {
            std::error_code ec;
            target
                = fs::is_directory(*found, ec) ? Target { *found, false } : missingFolder(wanted);
        } else {
            target = missingFolder(wanted);
        }
        if (target && leadsOut(target->path))
            target.reset();
        tick();

        const fs::path source = from / named;
        fs::path sourceReal = real / named;
        if (entry.link) {
            std::error_code ec;
            fs::path canonical = fs::canonical(source, ec);
            sourceReal = ec ? source : canonical;
        }
        contents(source, sourceReal, target, depth);
    }

    std::optional<Target> destinationFolder(const fs::path& folder)
    {
        if (std::optional<fs::path> found = platform_.resolveNoCase(folder)) {
            std::error_code ec;
            if (fs::is_directory(*found, ec))
                return Target { *found, false };
        }
        return missingFolder(folder);
    }

    std::optional<Target> missingFolder(const fs::path& folder)
    {
        if (options_.missingFolder == MissingFolder::Skip) {
            result.foldersSkipped.push_back(folder);
            return std::nullopt;
        }
        std::error_code ec;
        if (fs::create_directory(folder, ec))
            return Target { folder, true };
        if (fs::is_directory(folder, ec))
            return Target { folder, false };
        result.foldersNotCreated.push_back(folder);
        return std::nullopt;
    }

    void file(const fs::path& source, const fs::path& destination, int depth,
        DestinationNames& names, bool twin)
    {
        const std::string name = destination.filename().string();
        const std::optional<fs::path> existing = names.find(name);
        try {
            if (options_.handleFile)
                options_.handleFile({ source, destination, existing, depth });
        } catch (const std::exception& error) {
            if (options_.fileError)
                options_.fileError(QString::fromLocal8Bit(error.what()));
        }
        // Only a later name of this folder that folds alike can see what the handler changed.
        if (twin)
            names.refresh(existing, name);
    }
};

} // namespace

// On Windows a path's narrow string is UTF-8 one way and the C library's code page the other
// (mingw's standard library): the wide form, the native one, keeps every name as it is.
fs::path toPath(const QString& path)
{
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromPath(const fs::path& path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

bool deleteCounterpart(platform::Platform& platform, const WalkedFile& file)
{
    std::optional<fs::path> existing = platform.resolveNoCase(file.destination);
    std::error_code ec;
    return existing && fs::remove(*existing, ec);
}

bool copyToDestination(platform::Platform& platform, const WalkedFile& file, Overwrite overwrite)
{
    fs::path to = file.destination;
    if (std::optional<fs::path> existing = platform.resolveNoCase(file.destination)) {
        if (overwrite == Overwrite::No)
            return false;
        to = *existing;
    }
    return !platform.copyFile(file.source, to);
}

bool setDestinationArchiveOnly(platform::Platform& platform, const WalkedFile& file)
{
    std::optional<fs::path> existing = platform.resolveNoCase(file.destination);
    return existing && platform.setArchiveOnly(*existing);
}

FolderWalkResult walkFolder(platform::Platform& platform, const QString& source,
    const QString& destination, const FolderWalkOptions& options)
{
    Walk walk(platform, options);
    walk.folder(source, destination, 0);
    return walk.result;
}

} // namespace vex::common
