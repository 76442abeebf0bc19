/*
 * Exercises common::walkFolder, which pairs each file under a source folder with a destination
 * path and hands the pair to a handleFile callback. It reports whether the source was found, which
 * folders were skipped or not created, and which links were not followed. The walk helper records
 * each pair relative to the test root, preferring the name of a destination file already on disk,
 * so the tests compare plain lists. The cases cover source spellings, missing destination folders
 * under Skip and Create, case-insensitive names, missing sources and loops, errors on single
 * files, and links below a destination root.
 */
#include "common/folder_walk.h"
#include "files.h"
#include "platform/platform.h"
#include "test_environment.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

namespace fs = std::filesystem;

struct Walked {
    QStringList files; // "source -> destination", relative to the two tops
    common::FolderWalkResult result;
};

Walked walk(const QString& source, const QString& destination,
    common::MissingFolder missing = common::MissingFolder::Skip)
{
    Walked walked;
    const fs::path top = root();
    common::FolderWalkOptions options;
    options.missingFolder = missing;
    // `existing`, when set, is the destination file already on disk under its own case, so it is
    // shown instead of the computed path; this is how LIB.DLL is kept in the case test.
    options.handleFile = [&](const common::WalkedFile& file) {
        walked.files << common::fromPath(file.source.lexically_relative(top)) + u" -> "_s
                + common::fromPath(
                    file.existing.value_or(file.destination).lexically_relative(top));
    };
    walked.result = common::walkFolder(platform::current(), source, destination, options);
    return walked;
}

QString at(const std::string& relative)
{
    return common::fromPath(root() / relative);
}

TEST(FolderWalk, SourceFormsListTheSameFiles)
{
    writeFile(root() / "src/a.dll", "a");
    writeFile(root() / "src/.cache", "hidden");
    makeFolder("dst");
    // Hidden files are listed too, and the two files come in this order, .cache before a.dll.
    const QStringList expected { u"src/.cache -> dst/.cache"_s, u"src/a.dll -> dst/a.dll"_s };
    // A trailing slash, a *.* mask with spaces around it, and surrounding blanks or a tab all name
    // the same folder; the destination also carries a trailing slash and space.
    for (const QString& source :
        { at("src"), at("src/"), at("src/*.*"), at("src/ *.* "), u"  "_s + at("src") + u"\t"_s }) {
        SCOPED_TRACE(source.toStdString());
        Walked walked = walk(source, at("dst/") + u" "_s);
        EXPECT_TRUE(walked.result.sourceFound);
        EXPECT_EQ(walked.files, expected);
    }
}

TEST(FolderWalk, MissingFoldersAreSkippedOrCreatedOneLevel)
{
    writeFile(root() / "src/top.dll", "t");
    writeFile(root() / "src/Present/p.dll", "p");
    writeFile(root() / "src/absent/x.dll", "x");
    writeFile(root() / "src/absent/deeper/y.dll", "y");
    makeFolder("dst/present");

    // Under the default Skip, absent has no match in dst, so it and its deeper subfolder are left
    // out and reported as one skipped folder, while Present matches present despite the case.
    Walked skipped = walk(at("src"), at("dst"));
    EXPECT_EQ(skipped.files,
        (QStringList {
            u"src/Present/p.dll -> dst/present/p.dll"_s, u"src/top.dll -> dst/top.dll"_s }));
    EXPECT_FALSE(fs::exists(root() / "dst/absent"));
    ASSERT_EQ(skipped.result.foldersSkipped.size(), 1U);

    // Create makes each missing folder below an existing destination, so all four files are handed
    // over and dst/absent/deeper now exists.
    Walked created = walk(at("src"), at("dst"), common::MissingFolder::Create);
    EXPECT_EQ(created.files.size(), 4);
    EXPECT_TRUE(fs::is_directory(root() / "dst/absent/deeper"));

    // One level only: a destination whose parent is missing is reported, not made.
    Walked orphan = walk(at("src"), at("nowhere/dst"), common::MissingFolder::Create);
    EXPECT_TRUE(orphan.files.isEmpty());
    EXPECT_EQ(orphan.result.foldersNotCreated, std::vector<fs::path> { root() / "nowhere/dst" });
    EXPECT_FALSE(fs::exists(root() / "nowhere"));
}

TEST(FolderWalk, NamesResolveWithoutRegardToCase)
{
    writeFile(root() / "commun/DX/lib.dll", "new");
    writeFile(root() / "dst/LIB.DLL", "old");
    Walked walked = walk(at("Commun/dx/*.*"), at("DST"));
    EXPECT_TRUE(walked.result.sourceFound);
    EXPECT_EQ(walked.files, QStringList { u"commun/DX/lib.dll -> dst/LIB.DLL"_s });
}

TEST(FolderWalk, MissingSourceAndLoopsEndQuietly)
{
    makeFolder("dst");
    // A folder that does not exist and an empty source string both give sourceFound false without
    // throwing.
    EXPECT_FALSE(walk(at("nothing"), at("dst")).result.sourceFound);
    EXPECT_FALSE(walk(QString(), at("dst")).result.sourceFound);

    writeFile(root() / "src/sub/f.dll", "f");
    // The link loop points back at src from inside it; the walk must end with the one real file
    // and not enter the loop again.
    fs::create_directory_symlink(root() / "src", root() / "src/sub/loop");
    Walked walked = walk(at("src"), at("dst"), common::MissingFolder::Create);
    EXPECT_EQ(walked.files, QStringList { u"src/sub/f.dll -> dst/sub/f.dll"_s });
}

TEST(FolderWalk, AnErrorOnOneFileLetsTheWalkGoOn)
{
    writeFile(root() / "src/a.dll", "a");
    writeFile(root() / "src/b.dll", "b");
    makeFolder("dst");
    QStringList handled;
    QStringList errors;
    common::FolderWalkOptions options;
    // Throwing for a.dll checks that an exception from handleFile is caught per file and its text
    // passed to fileError, while b.dll is still handled.
    options.handleFile = [&](const common::WalkedFile& file) {
        if (file.source.filename() == "a.dll")
            throw std::runtime_error("disque plein");
        handled << common::fromPath(file.source.filename());
    };
    options.fileError = [&](const QString& text) { errors << text; };
    common::walkFolder(platform::current(), at("src"), at("dst"), options);
    EXPECT_EQ(errors, QStringList { u"disque plein"_s });
    EXPECT_EQ(handled, QStringList { u"b.dll"_s });
}

// Below the destination root a link leads anywhere: its folder is not entered.
TEST(FolderWalk, NoLinkBelowTheDestinationRootIsFollowed)
{
    writeFile(root() / "src/top.dll", "t");
    writeFile(root() / "src/dll/lib.dll", "l");
    fs::create_directories(root() / "dst");
    fs::create_directories(root() / "outside");
    fs::create_directory_symlink(root() / "outside", root() / "dst/dll");
    fs::create_directory_symlink(root() / "outside", root() / "dst/top");

    common::FolderWalkOptions options;
    options.missingFolder = common::MissingFolder::Create;
    // destinationRoot marks where the link check starts; dst/dll and dst/top are both links to a
    // folder outside dst.
    options.destinationRoot = root() / "dst";
    QStringList handled;
    options.handleFile = [&](const common::WalkedFile& file) {
        handled << common::fromPath(file.destination.lexically_relative(root()));
    };
    common::FolderWalkResult result
        = common::walkFolder(platform::current(), at("src"), at("dst"), options);
    // top.dll is a file beside the link dst/top and is handled, but the dll subfolder maps onto
    // the link dst/dll, which is reported and not entered.
    EXPECT_EQ(handled, QStringList { u"dst/top.dll"_s });
    EXPECT_EQ(result.linksNotFollowed, std::vector<fs::path> { root() / "dst/dll" });
    // A top folder below the root is held to the same rule; the root itself is the caller's.
    handled.clear();
    // Starting the walk at the link itself is still refused while the root is dst; once
    // destinationRoot is the link, the walk goes through it.
    result = common::walkFolder(platform::current(), at("src/dll"), at("dst/top"), options);
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_EQ(result.linksNotFollowed, std::vector<fs::path> { root() / "dst/top" });
    options.destinationRoot = root() / "dst/top";
    common::walkFolder(platform::current(), at("src/dll"), at("dst/top"), options);
    EXPECT_EQ(handled, QStringList { u"dst/top/lib.dll"_s });
}

} // namespace
} // namespace vex::test
