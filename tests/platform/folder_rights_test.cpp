/*
 * Contract tests run against every platform implementation in PlatformImplementations: creating a
 * protected folder and its rights, telling symbolic links from folders, and concurrent appends to
 * a shared log. Each typed test reaches the implementation under test through this->platform() and
 * gets a fresh folder from makeFolder, so cases do not see each other's files. In the append test
 * each writer thread gets its own platform object from this->another(), so the writers do not
 * share one object.
 */
#include "platform_contract.h"
#include "test_root.h"

#include <fstream>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vex::test {
namespace {

namespace fs = std::filesystem;

// Empty fixture: all setup comes from PlatformContract, parameterised by the factory type.
template <typename Factory> class FolderRightsContract : public PlatformContract<Factory> { };

TYPED_TEST_SUITE(FolderRightsContract, PlatformImplementations);

TYPED_TEST(FolderRightsContract, AProtectedFolderIsCreatedOnce)
{
    const fs::path folder = makeFolder("droits") / "Chronalis";
    EXPECT_TRUE(this->platform().createProtectedFolder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    // createProtectedFolder returns true only when it creates the folder. A second call on the
    // same path returns false, and so does a call whose parent was never made.
    EXPECT_FALSE(this->platform().createProtectedFolder(folder));
    EXPECT_FALSE(this->platform().createProtectedFolder(folder / "sans" / "parent"));
    // The folder must come out closed to ordinary users, while the creating process can still
    // write a file into it.
    EXPECT_FALSE(this->platform().usersMayWrite(folder));
    std::ofstream(folder / "fichier") << "x"; // its creator still writes
    EXPECT_TRUE(fs::exists(folder / "fichier"));
}

#ifndef _WIN32
// Whatever the umask of the one who starts the installer.
TYPED_TEST(FolderRightsContract, ModeBitsAreThoseOfProgramFiles)
{
    const fs::path root = makeFolder("droits-umask");
    // The umask is set to 0 and then to 0077, and both folders must still get rwxr-xr-x, so the
    // mode cannot depend on the mask. The old mask is put back before the first assertion, so an
    // early return cannot leave it changed.
    const mode_t before = ::umask(0);
    const bool created = this->platform().createProtectedFolder(root / "a");
    ::umask(0077);
    this->platform().createProtectedFolder(root / "b");
    ::umask(before);
    ASSERT_TRUE(created);
    // Masking with perms::all drops the set-uid, set-gid and sticky bits, so only the nine rwx
    // bits are compared.
    for (const char* name : { "a", "b" })
        EXPECT_EQ(fs::status(root / name).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                | fs::perms::others_read | fs::perms::others_exec)
            << name;
    // The opposite case: a plain folder opened to 0777 must be reported as writable by users.
    fs::create_directory(root / "ouvert");
    fs::permissions(root / "ouvert", fs::perms::all);
    EXPECT_TRUE(this->platform().usersMayWrite(root / "ouvert"));
}
#endif

TYPED_TEST(FolderRightsContract, LinksAreToldFromFolders)
{
    const fs::path root = makeFolder("liens");
    fs::create_directory(root / "dossier");
    std::error_code ec;
    // The error_code overload lets the test skip where links cannot be made, instead of throwing.
    fs::create_directory_symlink(root / "dossier", root / "lien", ec);
    if (ec)
        GTEST_SKIP() << "no symbolic link here: " << ec.message();
    EXPECT_TRUE(this->platform().isLink(root / "lien"));
    EXPECT_FALSE(this->platform().isLink(root / "dossier"));
    // A missing path must be answered false, not treated as an error.
    EXPECT_FALSE(this->platform().isLink(root / "absent"));
}

// Programs that share a log append whole lines, never one inside another.
TYPED_TEST(FolderRightsContract, AppendedLinesNeverMix)
{
    // Windows places each FILE_APPEND_DATA write whole at the end; Wine computes the end and
    // writes there, so two writers can overlap: only a real Windows shows this one.
    if (runsUnderWine())
        GTEST_SKIP() << "Wine does not make appended writes atomic";
    const fs::path file = makeFolder("ajout") / "journal.log";
    constexpr int kWriters = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            auto platform = this->another();
            // Each writer's line is 3000 copies of its own letter ('a' to 'd') plus CRLF. At that
            // size, two mixed writes show up as a line of mixed letters or of the wrong length.
            const std::string line = std::string(3000, char('a' + w)) + "\r\n";
            for (int i = 0; i < kLines; ++i)
                ASSERT_TRUE(platform->appendToFile(file, line));
        });
    for (std::thread& writer : writers)
        writer.join();
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string line;
    int count = 0;
    // getline splits on '\n' and keeps the '\r'. An intact line is therefore 3001 characters, and
    // its first character that differs from the letter is the '\r' at index 3000.
    while (std::getline(text, line)) {
        ++count;
        ASSERT_EQ(line.size(), 3001u);
        EXPECT_EQ(line.find_first_not_of(line.front()), 3000u) << "line " << count;
    }
    // 4 writers times 200 lines gives 800 lines; fewer means a write was lost or merged into
    // another.
    EXPECT_EQ(count, kWriters * kLines);
}

} // namespace
} // namespace vex::test
