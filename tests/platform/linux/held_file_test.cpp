// A held file: another process that opens it for writing is refused, a file that someone is
// writing cannot be held, and a name renamed over it no longer leads to it.
#include "as_nobody.h"
#include "platform/held_file.h"
#include "test_root.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vex::test {
namespace {

namespace fs = std::filesystem;
using platform::HeldFile;

// 0 when another process may open `file` for writing without waiting, else its errno.
int writerError(const fs::path& file)
{
    // The open is tried from a forked child, so it counts as another process. The child reports
    // errno as its exit status, and O_NONBLOCK makes a refused open fail with EWOULDBLOCK instead
    // of waiting.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // -1 when the child did not exit normally, which can never be mistaken for 0 or an errno
    // value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path fileWith(const std::string& name, const std::string& text)
{
    const fs::path file = makeFolder("held") / name;
    std::ofstream(file) << text;
    return file;
}

// Reads in 64-byte blocks until read returns 0 or less, so an error ends the loop just like end of
// file.
std::string readAll(HeldFile& held)
{
    std::string text;
    char block[64];
    long long count = 0;
    while ((count = held.read(block, sizeof block)) > 0)
        text.append(block, static_cast<std::size_t>(count));
    return text;
}

TEST(HeldFile, WriterIsRefusedUntilTheRelease)
{
    const fs::path file = fileWith("paquet.exe", "checked");
    EXPECT_EQ(writerError(file), 0);
    std::error_code error;
    auto held = HeldFile::hold(file, false, error);
    ASSERT_TRUE(held) << error.message();
    // While the file is held, a writer is refused with EWOULDBLOCK, yet the holder still reads the
    // full contents through its handle.
    EXPECT_EQ(writerError(file), EWOULDBLOCK);
    EXPECT_EQ(readAll(*held), "checked");
    // Resetting the pointer releases the hold, after which writers are let in again.
    held.reset();
    EXPECT_EQ(writerError(file), 0);
}

TEST(HeldFile, FileOpenForWritingCannotBeHeld)
{
    const fs::path file = fileWith("paquet.exe", "being written");
    // An open writer makes hold fail with text_file_busy; once the writer is closed, the same file
    // can be held.
    const int writer = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    std::error_code error;
    EXPECT_FALSE(HeldFile::hold(file, false, error));
    EXPECT_EQ(error, std::errc::text_file_busy);
    ::close(writer);
    EXPECT_TRUE(HeldFile::hold(file, false, error));
    // A directory is refused even though nothing is writing to it.
    EXPECT_FALSE(HeldFile::hold(file.parent_path(), false, error)) << "a folder is no file";
}

TEST(HeldFile, RenamedStaysHeldAndANameRenamedOverItNoLongerLeadsToIt)
{
    const fs::path partial = fileWith("paquet.exe.part", "checked");
    const fs::path package = partial.parent_path() / "paquet.exe";
    std::error_code error;
    auto held = HeldFile::hold(partial, true, error);
    ASSERT_TRUE(held);
    // rename reports success with a value that tests false, and path() then follows the new name.
    ASSERT_FALSE(held->rename(package));
    EXPECT_EQ(held->path(), package);
    EXPECT_TRUE(held->isAt(package));
    EXPECT_EQ(writerError(package), EWOULDBLOCK);

    const fs::path planted = fileWith("autre", "planted");
    // Renaming another file onto the name replaces the directory entry. isAt then reports false
    // because the name leads to a different file, while the handle still reads the original bytes
    // after rewind.
    fs::rename(planted, package);
    EXPECT_FALSE(held->isAt(package));
    ASSERT_TRUE(held->rewind());
    EXPECT_EQ(readAll(*held), "checked"); // what the handle holds did not change
}

// Without a lease (a file of another account), only a file no other account may write is held.
TEST(HeldFile, WithoutALeaseAFileOthersMayWriteIsNotHeld)
{
    // The shared file gets 0777 and the locked one 0604, so only the shared one is writable by the
    // nobody account.
    const fs::path shared = fileWith("partage.exe", "x");
    const fs::path locked = fileWith("verrouille.exe", "x");
    fs::permissions(shared, fs::perms::all);
    fs::permissions(
        locked, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // The folder is opened to all so that the other account can reach both files.
    fs::permissions(shared.parent_path(), fs::perms::all);
    // runAsNobody runs the lambda under the nobody account and yields its string, or nothing when
    // that cannot be done, in which case the test is skipped.
    const auto outcome = runAsNobody([&] {
        std::error_code error;
        const bool sharedHeld = HeldFile::hold(shared, false, error) != nullptr;
        const bool lockedHeld = HeldFile::hold(locked, false, error) != nullptr;
        return std::string(sharedHeld ? "shared held" : "shared refused") + ", "
            + (lockedHeld ? "locked held" : "locked refused");
    });
    if (!outcome)
        GTEST_SKIP() << "cannot run as nobody";
    EXPECT_EQ(*outcome, "shared refused, locked held");
}

TEST(HeldFile, OwnedByThisAccount)
{
    const fs::path mine = fileWith("mien.part", "x");
    EXPECT_TRUE(platform::ownedByThisAccount(mine));
    const fs::path theirs = fileWith("autre.part", "x");
    // Handing the file to nobody needs the right to chown; the assertion stops the test when that
    // right is lacking.
    ASSERT_EQ(::chown(theirs.c_str(), nobodyUid(), nobodyGid()), 0);
    EXPECT_FALSE(platform::ownedByThisAccount(theirs));
    // A symbolic link to an owned file, a folder and a missing path must all count as not owned.
    const fs::path link = mine.parent_path() / "lien.part";
    fs::create_symlink(mine, link);
    EXPECT_FALSE(platform::ownedByThisAccount(link));
    EXPECT_FALSE(platform::ownedByThisAccount(mine.parent_path()));
    EXPECT_FALSE(platform::ownedByThisAccount(mine.parent_path() / "absent"));
}

} // namespace
} // namespace vex::test
