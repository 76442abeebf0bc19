// What only the Win32 implementation does: the 32-bit program's view of the system, the
// version the system tells, the restart codes, the system's ANSI code page.
#ifdef _WIN32
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"
#include "platform_contract.h"
#include "test_root.h"

#include <cstdlib>
#include <fstream>

namespace vex::test {
namespace {

namespace fs = std::filesystem;

fs::path knownFolder(REFKNOWNFOLDERID id)
{
    wchar_t* path = nullptr;
    fs::path folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)))
        folder = path;
    ::CoTaskMemFree(path);
    return folder;
}

// The system's own locations, with VEXCD_RACINE unset for the time of the test.
class Win32PlatformSystem : public ::testing::Test {
protected:
    void SetUp() override { ::_wputenv_s(L"VEXCD_RACINE", L""); }
    void TearDown() override { ::_wputenv_s(L"VEXCD_RACINE", root().c_str()); }
    platform::Win32Platform system;
};

TEST_F(Win32PlatformSystem, LocationsAreThoseOfA32BitProgram)
{
    const bool wow64System = !knownFolder(FOLDERID_SystemX86).empty()
        && knownFolder(FOLDERID_SystemX86) != knownFolder(FOLDERID_System);
    EXPECT_TRUE(wow64System) << "Wine's 64-bit prefix has both system folders";
    EXPECT_EQ(system.systemDirectory(), knownFolder(FOLDERID_SystemX86));
    EXPECT_EQ(system.programFilesDirectory(), knownFolder(FOLDERID_ProgramFilesX86) / L"");
    EXPECT_NE(knownFolder(FOLDERID_ProgramFilesX86), knownFolder(FOLDERID_ProgramFiles));
    EXPECT_EQ(system.desktopDirectory(), knownFolder(FOLDERID_Desktop));
    EXPECT_EQ(system.defaultInstallDirectory(), fs::path(L"C:\\Chronalis"));
}

TEST(Win32PlatformLocations, EverythingLiesUnderTheRelocationRoot)
{
    platform::Win32Platform system;
    EXPECT_EQ(system.systemDirectory(), root() / "usr" / "local" / "lib");
    EXPECT_EQ(system.programFilesDirectory(), root() / "opt" / "");
    EXPECT_EQ(system.desktopDirectory(), root() / "Desktop");
    EXPECT_EQ(system.defaultInstallDirectory(), root() / "srv" / "Chronalis");
    fs::remove(root() / "usr" / "local" / "lib");
    int error = 0;
    EXPECT_EQ(system.systemDirectory(&error), std::nullopt);
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
}

TEST(Win32PlatformRegistry, KeysGoToThe32BitView)
{
    platform::Win32Platform system;
    system.registry()
        .openKey(u"SOFTWARE\\VEXCD\\CHR", platform::KeyAccess::Create)
        ->writeString(u"Emplacement", u"C:\\Chronalis");
    const std::wstring path = platform::Win32Registry::systemPath(u"SOFTWARE\\VEXCD\\CHR");
    for (const auto& [view, found] :
        { std::pair { KEY_WOW64_32KEY, true }, std::pair { KEY_WOW64_64KEY, false } }) {
        HKEY key = nullptr;
        const LSTATUS status
            = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key);
        EXPECT_EQ(status == ERROR_SUCCESS, found) << view;
        if (status == ERROR_SUCCESS)
            ::RegCloseKey(key);
    }
}

TEST(Win32PlatformVersion, TheSystemsOwnVersionNotTheShimmedOne)
{
    // The kernel's shared page holds the version no compatibility layer rewrites.
    const auto* shared = reinterpret_cast<const volatile ULONG*>(0x7FFE026C);
    const int major = static_cast<int>(*shared);
    EXPECT_EQ(platform::Win32Platform().windowsVersion(), major);
    EXPECT_GE(major, 5);
}

TEST(Win32PlatformProcesses, RestartCodesAreSuccess)
{
    platform::Win32Platform system;
    const struct {
        int code;
        bool success;
    } cases[] = { { 0, true }, { 3010, true }, { 1641, true }, { 1, false }, { 3011, false },
        { 1602, false }, { -1, false } };
    for (const auto& c : cases)
        EXPECT_EQ(system.isSuccessExitCode(c.code), c.success) << c.code;

    // A code above 255 comes back whole, as Linux cannot give it.
    const fs::path exiter = makeFolder("bin") / "exit with.exe";
    fs::copy_file(utf8Path(helperProgram()), exiter);
    EXPECT_EQ(system.runAndWait(exiter, { "3010" }), 3010);
    EXPECT_EQ(system.runAndWait(exiter, { "1641" }), 1641);
}

TEST(Win32PlatformText, AnsiIsTheSystemCodePage)
{
    if (::GetACP() != 1252)
        GTEST_SKIP() << "the system's ANSI code page is " << ::GetACP() << ", not 1252";
    platform::Win32Platform system;
    EXPECT_EQ(system.decodeAnsi("\xE9t\xE9 \x80 \x8C"), u"été € Œ");
    EXPECT_EQ(system.encodeAnsi(u"été € Œ"), "\xE9t\xE9 \x80 \x8C");
    EXPECT_EQ(system.encodeAnsi(u"中"), "?"); // not in the code page, nor anything like it
    EXPECT_EQ(system.decodeAnsi(""), u"");
}

} // namespace
} // namespace vex::test
#endif
