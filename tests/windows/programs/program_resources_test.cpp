// What Windows reads in the shipped executables before any of their code runs: the version
// resource (Explorer's properties, the installer lists), the icon, and the manifest that sets
// the execution level, the DPI awareness, the common controls and the supported versions.
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vex::test {
namespace {

namespace fs = std::filesystem;

// One shipped executable and what its resources must say: the expected FileDescription, the
// manifest's execution level and the PE subsystem.
struct Program {
    const char* path;
    const wchar_t* description;
    const char* level;
    WORD subsystem;
};

// Paths come from build macros as UTF-8; each entry becomes one instance of both tests below.
const Program programs[] = {
    { VEX_INSTALL_EXE, L"Installation de Chronalis Réseau", "requireAdministrator",
        IMAGE_SUBSYSTEM_WINDOWS_GUI },
    { VEX_CLIENT_EXE, L"Assistant installation client réseau", "requireAdministrator",
        IMAGE_SUBSYSTEM_WINDOWS_GUI },
    { VEX_VEXINSTALL_EXE, L"Centre de téléchargement", "asInvoker", IMAGE_SUBSYSTEM_WINDOWS_GUI },
    { VEX_VEXSIGN_EXE, L"Signature des paquets du Centre de téléchargement", "asInvoker",
        IMAGE_SUBSYSTEM_WINDOWS_CUI },
};

std::wstring widePath(const char* utf8)
{
    // The macro paths are UTF-8, so they go through char8_t to reach the wide form the W functions
    // take, keeping non-ASCII folder names intact.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8))).wstring();
}

std::wstring versionString(const std::vector<char>& block, const wchar_t* name)
{
    wchar_t* value = nullptr;
    UINT length = 0;
    // Only the string table under this one block key is searched; a string held under any other
    // language block reads as <missing>.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040C04B0\\") + name;
    if (!::VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        return L"<missing>";
    // The length is taken to count the terminating null, so one is dropped: a length of 6 for
    // "VEXCD" yields 5 characters.
    return std::wstring(value, length > 0 ? length - 1 : 0);
}

class ProgramResources : public ::testing::TestWithParam<Program> { };

TEST_P(ProgramResources, VersionInFrench)
{
    const std::wstring file = widePath(GetParam().path);
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), nullptr);
    ASSERT_GT(size, 0u) << GetParam().path;
    std::vector<char> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(file.c_str(), 0, size, block.data()));

    EXPECT_EQ(versionString(block, L"FileDescription"), GetParam().description);
    EXPECT_EQ(versionString(block, L"ProductName"), L"Chronalis");
    EXPECT_EQ(versionString(block, L"CompanyName"), L"VEXCD");
    EXPECT_EQ(versionString(block, L"OriginalFilename"), fs::path(file).filename().wstring());
    const std::wstring version = fs::path(VEX_VERSION).wstring() + L".0.0";
    EXPECT_EQ(versionString(block, L"FileVersion"), version);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The fixed block keeps the first two version parts as the high and low words of
    // dwFileVersionMS.
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), VEX_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), VEX_VERSION_MINOR);
}

TEST_P(ProgramResources, ManifestIconAndSubsystem)
{
    const std::wstring file = widePath(GetParam().path);
    // Loaded as data and as an image resource, so none of the program's code runs and its
    // resources can still be found.
    const HMODULE module = ::LoadLibraryExW(
        file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << GetParam().path;

    // Windows reads an executable's manifest from resource ID 1 of type RT_MANIFEST.
    const HRSRC manifestResource = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifestResource, nullptr);
    const auto* bytes
        = static_cast<const char*>(::LockResource(::LoadResource(module, manifestResource)));
    const std::string manifest(bytes, ::SizeofResource(module, manifestResource));
    // The execution level is matched with its quotes, so asInvoker must appear as
    // level="asInvoker".
    EXPECT_NE(manifest.find(std::string("level=\"") + GetParam().level + "\""), std::string::npos)
        << manifest;
    for (const char* needed : { "PerMonitorV2", "true/pm", "Microsoft.Windows.Common-Controls",
             "version=\"6.0.0.0\"", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" })
        EXPECT_NE(manifest.find(needed), std::string::npos) << needed;
    // Windows 7, 8 and 8.1, which the Qt 6 libraries do not run on, are not claimed.
    for (const char* older : { "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}" })
        EXPECT_EQ(manifest.find(older), std::string::npos) << older;

    // Qt's windows take the executable's icon by this name.
    EXPECT_NE(::FindResourceW(module, L"IDI_ICON1", RT_GROUP_ICON), nullptr);
    ::FreeLibrary(module);

    // The subsystem: the programs open no console window; the vendor's tool is a command.
    const HMODULE image = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    // A module loaded as a data file comes back with its low bits set as a tag; clearing them
    // gives the mapped file's first byte.
    const auto* base = reinterpret_cast<const unsigned char*>(
        reinterpret_cast<ULONG_PTR>(image) & ~static_cast<ULONG_PTR>(3));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // Mapped as a plain file, the headers sit at their file offsets, so e_lfanew leads from the
    // DOS header to the NT headers.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, GetParam().subsystem);
    ::FreeLibrary(image);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ProgramResources, ::testing::ValuesIn(programs),
    [](const ::testing::TestParamInfo<Program>& shipped) {
        // Each instance is named after the executable's file name without its extension.
        return fs::path(widePath(shipped.param.path)).stem().string();
    });

} // namespace
} // namespace vex::test
