#include "common/folder_walk.h"

#include "platform/folder_names.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <set>
#include <system_error>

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

struct Entry {
    std::string name;
    bool folder = false;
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
        QString key = QFile::decodeName(QByteArray::fromStdString(name));
        entries.push_back({ std::move(name), it->is_directory(typeError), std::move(key) });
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
    explicit DestinationNames(const fs::path& folder)
        : folder_(folder)
        , names_(folder)
    { }

    std::optional<fs::path> find(const std::string& name) const
    {
        if (std::optional<std::string> found = names_.find(name))
            return folder_ / *found;
        return std::nullopt;
    }

    // After a file was handled: its counterpart may have gone and its copy have come.
    void refresh(const std::optional<fs::path>& before, const std::string& name)
    {
        if (before && !present(*before))
            names_.removed(before->filename().string());
        if (present(folder_ / name))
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

class Walk {
public:
    Walk(platform::Platform& platform, const FolderWalkOptions& options)
        : platform_(platform)
        , options_(options)
    { }

    FolderWalkResult result;

    void folder(const QString& source, const QString& destination, int depth)
    {
        QString sourceFolder = prepared(source);
        tick();
        if (sourceFolder.endsWith(u"*.*"_s))
            sourceFolder = prepared(sourceFolder.chopped(3));
        QString destinationText = prepared(destination);
        std::optional<fs::path> target = destinationFolder(toPath(destinationText));
        tick();

        std::optional<fs::path> from = platform_.resolveNoCase(toPath(sourceFolder));
        std::optional<std::vector<Entry>> entries;
        if (from && firstVisit(*from))
            entries = listing(*from);
        if (depth == 0)
            result.sourceFound = entries.has_value();
        if (entries && target) {
            DestinationNames names(*target);
            for (const Entry& entry : *entries) {
                if (entry.folder)
                    folder(fromPath(*from / entry.name), fromPath(*target / entry.name), depth + 1);
                else
                    file(*from / entry.name, *target / entry.name, depth, names);
            }
        }
        if (options_.tickAfterListing)
            tick();
    }

private:
    platform::Platform& platform_;
    const FolderWalkOptions& options_;
    std::set<fs::path> visited_;

    void tick()
    {
        if (options_.tick)
            options_.tick();
    }

    bool firstVisit(const fs::path& folder)
    {
        std::error_code ec;
        fs::path canonical = fs::canonical(folder, ec);
        return visited_.insert(ec ? folder : canonical).second;
    }

    std::optional<fs::path> destinationFolder(const fs::path& folder)
    {
        if (std::optional<fs::path> found = platform_.resolveNoCase(folder)) {
            std::error_code ec;
            if (fs::is_directory(*found, ec))
                return found;
        }
        if (options_.missingFolder == MissingFolder::Skip) {
            result.foldersSkipped.push_back(folder);
            return std::nullopt;
        }
        std::error_code ec;
        if (!fs::create_directory(folder, ec) && !fs::is_directory(folder, ec)) {
            result.foldersNotCreated.push_back(folder);
            return std::nullopt;
        }
        return folder;
    }

    void file(
        const fs::path& source, const fs::path& destination, int depth, DestinationNames& names)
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
        names.refresh(existing, name);
    }
};

} // namespace

fs::path toPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromPath(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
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
