// A held file on Windows: its share mode refuses every writer, deleter and renamer while it is
// held; the holder renames it through its handle. (Linux: tests/platform/linux.)
#ifdef _WIN32
#include "platform/held_file.h"
#include "test_root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <windows.h>

namespace vex::test {
namespace {

namespace fs = std::filesystem;
using platform::HeldFile;

// The error another opener gets: 0 when it may open the file with `access`.
DWORD openerError(const fs::path& file, DWORD access)
{
    const HANDLE handle = ::CreateFileW(file.c_str(), access,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    ::CloseHandle(handle);
    return 0;
}

TEST(HeldFile, WritersDeletersAndRenamersAreRefusedWhileHeld)
{
    const fs::path folder = makeFolder("held");
    const fs::path partial = folder / "paquet.exe.part";
    const fs::path package = folder / "paquet.exe";
    std::ofstream(partial) << "checked";
    std::error_code error;
    auto held = HeldFile::hold(partial, true, error);
    ASSERT_TRUE(held) << error.message();
    EXPECT_EQ(openerError(partial, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(::DeleteFileW(partial.c_str()));
    EXPECT_FALSE(::MoveFileExW(partial.c_str(), package.c_str(), MOVEFILE_REPLACE_EXISTING));

    ASSERT_FALSE(held->rename(package));
    EXPECT_TRUE(held->isAt(package));
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(openerError(package, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(openerError(package, GENERIC_READ), 0u); // the package still starts
    std::ofstream(folder / "autre.exe") << "planted";
    EXPECT_FALSE(
        ::MoveFileExW((folder / "autre.exe").c_str(), package.c_str(), MOVEFILE_REPLACE_EXISTING));

    held.reset();
    EXPECT_EQ(openerError(package, GENERIC_WRITE), 0u);
    EXPECT_TRUE(platform::ownedByThisAccount(package));
    EXPECT_FALSE(platform::ownedByThisAccount(folder));
}

} // namespace
} // namespace vex::test
#endif
