/*
 * Checks common::folderAcceptsNewFile, which tells whether a new file can be made in a folder. An
 * existing folder is accepted on each call without changing the files already in it, while a
 * missing path or a plain file is refused.
 */
#include "common/folder_write_test.h"
#include "files.h"
#include "test_environment.h"
#include "test_root.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <fstream>

namespace vex::test {
namespace {

namespace fs = std::filesystem;

QString text(const fs::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

// The files of the user in the folder are left as they were, whatever their names.
TEST(FolderWriteTest, LeavesTheFolderAsItFoundIt)
{
    const fs::path folder = root() / "choisi";
    fs::create_directories(folder);
    // Each file holds its own name, so any overwrite or rename shows up in the loop below.
    for (const char* name : { "exp2022.txt", "vexcd-000000.tmp", "notes.txt" })
        std::ofstream(folder / name) << name;
    EXPECT_TRUE(common::folderAcceptsNewFile(text(folder)));
    // The second call must also pass, which checks that the first one left nothing that gets in
    // the way.
    EXPECT_TRUE(common::folderAcceptsNewFile(text(folder)));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
        std::ifstream in(entry.path());
        std::string content;
        std::getline(in, content);
        EXPECT_EQ(content, names.back());
    }
    // Exactly three files remain, so the check leaves nothing of its own behind.
    EXPECT_EQ(names.size(), 3u);
}

TEST(FolderWriteTest, AMissingFolderOrAFileIsRefused)
{
    std::ofstream(root() / "fichier") << "x";
    EXPECT_FALSE(common::folderAcceptsNewFile(text(root() / "absent")));
    EXPECT_FALSE(common::folderAcceptsNewFile(text(root() / "fichier")));
}

} // namespace
} // namespace vex::test
