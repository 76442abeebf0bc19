// The entry point of the shipped programs (src/windows/CMakeLists.txt names it to the
// linker). It runs before the C runtime and every static constructor: from then on a DLL loaded
// by name, as the delay-loaded imports are, comes from System32 only, never from the program's
// folder (a media, a shared folder) or the current one, where anyone may have put one.
#include <windows.h>

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

extern "C" {
int WinMainCRTStartup();
int mainCRTStartup();
}

namespace {

void searchSystemFolderOnly()
{
    // Windows 8 on, and Windows 7 with its update KB2533623; looked up so that a Windows 7
    // without it still starts, searching at least no longer the current folder.
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories
        = reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(
            ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories == nullptr
        || !setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        ::SetDllDirectoryW(L"");
}

} // namespace

extern "C" int vexWindowsEntry()
{
    searchSystemFolderOnly();
    return WinMainCRTStartup();
}

extern "C" int vexConsoleEntry()
{
    searchSystemFolderOnly();
    return mainCRTStartup();
}
