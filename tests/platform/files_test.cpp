/*
 * Contract tests run against every platform implementation through typed tests: name resolution
 * that ignores case, file attributes and clearing them, the program folder, and copyFile's results
 * and side effects. Linux-only tests follow. They cover where each location lies under the
 * relocation root, how the desktop follows the XDG settings, and how a test installs its own
 * platform as the current one.
 */
#include "platform_contract.h"
#include "test_root.h"

#include <cstdlib>
#include <fstream>

namespace vex::test {
namespace {

namespace fs = std::filesystem;

// Adds nothing to PlatformContract, and only gives the typed suite its own name.
template <typename Factory> class FilesContract : public PlatformContract<Factory> { };

TYPED_TEST_SUITE(FilesContract, PlatformImplementations);

// resolveNoCase maps each component to an existing entry whatever its case, preferring an exact
// match when both spellings exist. ".." and a trailing separator are kept, and nullopt comes back
// when a component is missing or a file is used as a folder.
TYPED_TEST(FilesContract, NamesResolveWithoutRegardToCase)
{
    const fs::path media = makeFolder("media");
    fs::create_directories(media / "commun" / "dx");
    fs::create_directories(media / "Exact");
    fs::create_directories(media / "exact");
    fs::create_directories(media / utf8Path("Données élèves"));
    std::ofstream(media / "commun" / "dx" / "Setup.EXE") << "x";

    const struct {
        const char* asked;
        const char* found; // nullptr: nothing
        bool needsCaseSensitiveNames = false;
    } cases[] = {
        { "Commun/DX", "commun/dx" },
        { "COMMUN/dx/setup.exe", "commun/dx/Setup.EXE" },
        { "commun/dx/", "commun/dx/" },
        { "Exact", "Exact" },
        { "exact", "exact", true }, // "Exact" and "exact" side by side
        { "EXACT", "Exact" },
        { "DONNÉES ÉLÈVES", "Données élèves" },
        { "commun/../Commun/Dx", "commun/../commun/dx" },
        { "commun/dx/setup.exe/more", nullptr },
        { "Commun/None", nullptr },
        { "Nothing", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // On platforms whose names ignore case, the two-spelling case cannot be set up, so it is
        // skipped.
        if (c.needsCaseSensitiveNames && TypeParam::fileNamesIgnoreCase)
            continue; // one folder cannot hold both names
        const auto resolved = this->platform().resolveNoCase(media / utf8Path(c.asked));
        if (c.found == nullptr)
            EXPECT_EQ(resolved, std::nullopt);
        else
            EXPECT_EQ(resolved, media / utf8Path(c.found));
    }
}

// A new file is archive and neither hidden nor read-only, and a dot name counts as hidden.
// Removing the write bits reads as read-only, and setArchiveOnly clears that and returns true, or
// false for a missing path.
TYPED_TEST(FilesContract, AttributesAndArchiveOnly)
{
    const fs::path folder = makeFolder("files");
    const fs::path file = folder / "Lisez-moi.txt";
    const fs::path hidden = folder / ".config";
    std::ofstream(file) << "x";
    std::ofstream(hidden) << "x";

    auto attributes = this->platform().attributes(file);
    ASSERT_TRUE(attributes);
    EXPECT_FALSE(attributes->readOnly);
    EXPECT_FALSE(attributes->directory);
    EXPECT_FALSE(attributes->hidden);
    EXPECT_TRUE(attributes->archive);
    EXPECT_TRUE(this->platform().attributes(hidden)->hidden);
    EXPECT_TRUE(this->platform().attributes(folder)->directory);
    EXPECT_EQ(this->platform().attributes(folder / "missing"), std::nullopt);

    for (const fs::path& path : { file, folder }) {
        SCOPED_TRACE(path);
        if (path == folder && runsUnderWine())
            continue; // Wine keeps no read-only attribute on a folder
        fs::permissions(path,
            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
            fs::perm_options::remove);
        EXPECT_TRUE(this->platform().attributes(path)->readOnly);
        EXPECT_TRUE(this->platform().setArchiveOnly(path));
        EXPECT_FALSE(this->platform().attributes(path)->readOnly);
    }
    EXPECT_FALSE(this->platform().setArchiveOnly(folder / "missing"));
}

TYPED_TEST(FilesContract, TheProgramFolderHoldsTheRunningProgram)
{
    const fs::path folder = this->platform().programFolder();
    EXPECT_TRUE(fs::exists(folder / ("platform_tests" + executableSuffix))) << folder;
}

// copyFile returns false on success and true on failure. 20u << 20 is 20,971,520 bytes, large
// enough that the progress callback runs at least twice. The modification time is carried over.
TYPED_TEST(FilesContract, CopyFileKeepsTimeAndMovesTheWindow)
{
    const fs::path folder = makeFolder("copy");
    const fs::path source = folder / "big.dat";
    std::ofstream(source, std::ios::binary) << std::string(20u << 20, 'x');
    int steps = 0;
    EXPECT_FALSE(this->platform().copyFile(source, folder / "copy.dat", [&] { ++steps; }));
    EXPECT_EQ(fs::file_size(folder / "copy.dat"), 20u << 20);
    EXPECT_EQ(fs::last_write_time(folder / "copy.dat"), fs::last_write_time(source));
    EXPECT_GE(steps, 2); // a large file gives the window a step per chunk
    EXPECT_TRUE(this->platform().copyFile(folder / "missing", folder / "other.dat"));
    EXPECT_FALSE(fs::exists(folder / "other.dat"));
}

// The source is read-only and dated a day back. The copy keeps the date but is writable, and
// overwriting a longer file leaves only the new content. Copying onto the source itself, onto a
// hard link to it, from a folder, into a missing folder or from a missing file fails and leaves
// the source unchanged.
TYPED_TEST(FilesContract, CopiesWholeAndKeepsTheSourceSafe)
{
    const fs::path folder = makeFolder("copy");
    const fs::path source = folder / "Chronalis.exe";
    std::ofstream(source) << "program";
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read);
    const auto sourceTime = fs::last_write_time(source) - std::chrono::hours(24);
    fs::last_write_time(source, sourceTime);

    const fs::path fresh = folder / "fresh.exe";
    EXPECT_FALSE(this->platform().copyFile(source, fresh));
    EXPECT_EQ(readFile(fresh.string()), "program");
    EXPECT_EQ(fs::last_write_time(fresh), sourceTime);
    EXPECT_NE(fs::status(fresh).permissions() & fs::perms::owner_write, fs::perms::none);

    const fs::path larger = folder / "larger.exe";
    std::ofstream(larger) << "an older and much longer program";
    EXPECT_FALSE(this->platform().copyFile(source, larger));
    EXPECT_EQ(readFile(larger.string()), "program");

    // The source given again as the destination, by its own name or through a hard link.
    fs::create_hard_link(source, folder / "link.exe");
    for (const fs::path& same : { source, folder / "link.exe" }) {
        SCOPED_TRACE(same);
        EXPECT_TRUE(this->platform().copyFile(source, same));
        EXPECT_EQ(readFile(source.string()), "program");
    }

    EXPECT_TRUE(this->platform().copyFile(folder, folder / "folder copy"));
    EXPECT_FALSE(fs::exists(folder / "folder copy"));
    EXPECT_TRUE(this->platform().copyFile(source, folder / "missing" / "x.exe"));
    EXPECT_TRUE(this->platform().copyFile(folder / "missing.exe", folder / "y.exe"));
    EXPECT_FALSE(fs::exists(folder / "y.exe"));
}

#ifndef _WIN32
// Every location lies under root(). systemDirectory fails with error 2 once its folder is gone,
// and does not recreate it.
TEST(LinuxPlatformLocations, EverythingLiesUnderTheRelocationRoot)
{
    platform::LinuxPlatform linux;
    EXPECT_EQ(platform::relocationRoot(), root());
    EXPECT_EQ(linux.programFilesDirectory(), root() / "opt/");
    EXPECT_EQ(linux.desktopDirectory(), root() / "Desktop");
    EXPECT_EQ(linux.commonDesktopDirectory(), root() / "Public/Desktop");
    EXPECT_EQ(linux.defaultInstallDirectory(), root() / "srv/Chronalis");
    EXPECT_EQ(linux.registryStoreFile(), root() / "var/lib/vexcd/HKLM.reg");
    EXPECT_EQ(linux.windowsVersion(), 4);

    int error = 0;
    EXPECT_EQ(linux.systemDirectory(&error), root() / "usr/local/lib");
    fs::remove(root() / "usr/local/lib");
    EXPECT_EQ(linux.systemDirectory(&error), std::nullopt);
    EXPECT_EQ(error, 2);
    EXPECT_FALSE(fs::exists(root() / "usr/local/lib")); // never created behind the caller
}

// Without a relocation root, the desktop is the user's XDG desktop folder.
TEST(LinuxPlatformLocations, DesktopFollowsTheXdgSettings)
{
    const fs::path home = makeFolder("home");
    fs::create_directories(home / ".config");
    const struct {
        const char* userDirs; // nullptr: no user-dirs.dirs
        const char* environment; // nullptr: XDG_DESKTOP_DIR unset
        fs::path expected;
    } cases[] = {
        { nullptr, nullptr, home / "Desktop" },
        { "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", nullptr,
            home / "Bureau" },
        { "XDG_DESKTOP_DIR=\"/srv/Bureau commun\"\n", nullptr, "/srv/Bureau commun" },
        { "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "/elsewhere", "/elsewhere" },
    };
    // HOME and XDG_CONFIG_HOME are saved and restored below. VEXCD_RACINE is unset so the
    // relocation root does not apply, and it is set back to root() afterwards. Only EXPECTs run in
    // between, so the restore always happens.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* savedXdgConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = savedXdgConfig ? savedXdgConfig : "";
    ::unsetenv("VEXCD_RACINE");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home.c_str(), 1);
    for (const auto& c : cases) {
        // Removed in each case so a case without a file never sees the previous one's. The
        // environment variable wins over the file, and $HOME in the file is expanded.
        fs::remove(home / ".config" / "user-dirs.dirs");
        if (c.userDirs)
            std::ofstream(home / ".config" / "user-dirs.dirs") << c.userDirs;
        if (c.environment)
            ::setenv("XDG_DESKTOP_DIR", c.environment, 1);
        else
            ::unsetenv("XDG_DESKTOP_DIR");
        EXPECT_EQ(platform::LinuxPlatform().desktopDirectory(), c.expected);
        // No user's setting moves the desktop every user sees.
        EXPECT_EQ(platform::LinuxPlatform().commonDesktopDirectory(),
            fs::path("/var/lib/vexcd/Public/Desktop"));
    }
    ::unsetenv("XDG_DESKTOP_DIR");
    ::setenv("HOME", savedHome.c_str(), 1);
    if (savedXdgConfig)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    ::setenv("VEXCD_RACINE", root().c_str(), 1);
}

// setCurrent installs the given platform as current, and nullptr restores the default, which
// reports version 4.
TEST(LinuxPlatformCurrent, ATestCanInstallAnotherPlatform)
{
    struct WindowsSeven final : platform::LinuxPlatform {
        int windowsVersion() override { return 6; }
    } fake;
    EXPECT_EQ(platform::current().windowsVersion(), 4);
    platform::setCurrent(&fake);
    EXPECT_EQ(&platform::current(), &fake);
    EXPECT_EQ(platform::current().windowsVersion(), 6);
    platform::setCurrent(nullptr);
    EXPECT_EQ(platform::current().windowsVersion(), 4);
}

#endif

} // namespace
} // namespace vex::test
