// What only the Win32 implementation does: the 32-bit program's view of the system, the
// version the system tells, the restart codes, the system's ANSI code page.
#ifdef _WIN32
#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"
#include "platform_contract.h"
#include "test_root.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace vex::test {
namespace {

namespace fs = std::filesystem;

fs::path knownFolder(REFKNOWNFOLDERID id)
{
    wchar_t* path = nullptr;
    fs::path folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)))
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
    // A 64-bit system (Wine's 64-bit prefix) has both system folders.
    EXPECT_NE(knownFolder(FOLDERID_SystemX86), knownFolder(FOLDERID_System));
    EXPECT_EQ(system.systemDirectory(), knownFolder(FOLDERID_SystemX86));
    EXPECT_EQ(system.programFilesDirectory(), knownFolder(FOLDERID_ProgramFilesX86) / L"");
    EXPECT_NE(knownFolder(FOLDERID_ProgramFilesX86), knownFolder(FOLDERID_ProgramFiles));
    EXPECT_EQ(system.desktopDirectory(), knownFolder(FOLDERID_Desktop));
    EXPECT_EQ(system.commonDesktopDirectory(), knownFolder(FOLDERID_PublicDesktop));
    EXPECT_NE(system.commonDesktopDirectory(), system.desktopDirectory());
    EXPECT_EQ(system.defaultInstallDirectory(), fs::path(L"C:\\Chronalis"));
}

TEST(Win32PlatformLocations, EverythingLiesUnderTheRelocationRoot)
{
    platform::Win32Platform system;
    EXPECT_EQ(system.systemDirectory(), root() / "usr" / "local" / "lib");
    EXPECT_EQ(system.programFilesDirectory(), root() / "opt" / "");
    EXPECT_EQ(system.desktopDirectory(), root() / "Desktop");
    EXPECT_EQ(system.commonDesktopDirectory(), root() / "Public" / "Desktop");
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

#ifdef VEX_ELEVATED_HELPER
// A package whose manifest asks for administrator rights is started as Explorer starts it, so
// that Windows asks for the elevation (CreateProcess fails with ERROR_ELEVATION_REQUIRED); its
// code still comes back. A document is never handed to its viewer.
TEST(Win32PlatformProcesses, RunAndWaitStartsThroughTheShell)
{
    platform::Win32Platform system;
    const fs::path exiter = makeFolder("admin") / "exit with.exe";
    fs::copy_file(utf8Path(VEX_ELEVATED_HELPER), exiter);
    EXPECT_EQ(system.runAndWait(exiter, { "3010" }), 3010);

    const fs::path document = root() / "notes.txt";
    std::ofstream(document) << "text";
    EXPECT_EQ(system.runAndWait(document), std::nullopt);
}
#endif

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

// The current user's Internet settings, as the system keeps them: a blob of the connection
// settings (version, counter, flags, then the proxy and the exceptions, each a length and ANSI
// text). The user's own value comes back when the test ends.
class Win32PlatformProxy : public ::testing::Test {
protected:
    static constexpr const wchar_t* keyPath
        = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

    void SetUp() override
    {
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                      nullptr, &key_, nullptr),
            ERROR_SUCCESS);
        DWORD size = 0;
        if (::RegQueryValueExW(key_, L"DefaultConnectionSettings", nullptr, nullptr, nullptr, &size)
            == ERROR_SUCCESS) {
            saved_.emplace(size, '\0');
            ::RegQueryValueExW(key_, L"DefaultConnectionSettings", nullptr, nullptr,
                reinterpret_cast<BYTE*>(saved_->data()), &size);
        }
    }

    void TearDown() override
    {
        if (saved_)
            ::RegSetValueExW(key_, L"DefaultConnectionSettings", 0, REG_BINARY,
                reinterpret_cast<const BYTE*>(saved_->data()), static_cast<DWORD>(saved_->size()));
        else
            ::RegDeleteValueW(key_, L"DefaultConnectionSettings");
        ::RegCloseKey(key_);
    }

    void store(std::uint32_t flags, const std::string& proxy, const std::string& bypass)
    {
        std::string blob;
        const auto word = [&](std::uint32_t value) {
            for (int i = 0; i < 4; ++i)
                blob += static_cast<char>((value >> (8 * i)) & 0xFF);
        };
        word(0x46);
        word(1);
        word(flags);
        word(static_cast<std::uint32_t>(proxy.size()));
        blob += proxy;
        word(static_cast<std::uint32_t>(bypass.size()));
        blob += bypass;
        word(0); // no configuration script
        blob.append(32, '\0');
        ASSERT_EQ(::RegSetValueExW(key_, L"DefaultConnectionSettings", 0, REG_BINARY,
                      reinterpret_cast<const BYTE*>(blob.data()), static_cast<DWORD>(blob.size())),
            ERROR_SUCCESS);
    }

private:
    HKEY key_ = nullptr;
    std::optional<std::string> saved_;
};

TEST_F(Win32PlatformProxy, TheUsersManualSettingIsRead)
{
    store(1 | 2, "http=proxy.lycee.fr:3128;ftp=ftp.lycee.fr:2121", "<local>;*.lycee.fr");
    platform::Win32Platform system;
    const platform::SystemProxyConfig config = system.currentUserProxyConfig();
    EXPECT_FALSE(config.autoDetect);
    EXPECT_EQ(config.autoConfigUrl, u"");
    EXPECT_EQ(config.proxy, u"http=proxy.lycee.fr:3128;ftp=ftp.lycee.fr:2121");
    EXPECT_EQ(config.proxyBypass, u"<local>;*.lycee.fr");

    const platform::ProxyForUrl manual = system.proxyForUrl(u"http://www.example.org/", config);
    EXPECT_TRUE(manual.found);
    EXPECT_EQ(manual.proxy, config.proxy);
}

TEST_F(Win32PlatformProxy, AutomaticDetectionIsRead)
{
    store(1 | 8, "", "");
    const platform::SystemProxyConfig config = platform::Win32Platform().currentUserProxyConfig();
    EXPECT_TRUE(config.autoDetect);
    EXPECT_EQ(config.proxy, u"");
}

} // namespace
} // namespace vex::test
#endif
