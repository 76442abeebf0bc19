// A program put where a program should not look for one (cmd.exe, netsh.exe): once started,
// it leaves "<its path>.ran" beside itself, holding its command line.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR line, int show)
{
    (void)instance, (void)previous, (void)show;
    wchar_t marker[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameW(NULL, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    lstrcpyW(marker + length, L".ran");
    const HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line, (DWORD)(lstrlenW(line) * sizeof(wchar_t)), &written, NULL);
        CloseHandle(file);
    }
    return 0;
}
