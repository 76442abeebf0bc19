// Where a process's standard output goes, in words both the tests and the helper program use:
// a test checks that a program it started writes where it writes, or nowhere.
#pragma once

#include <string>

#ifdef _WIN32
#include "platform/win32/windows_api.h"
#else
#include <filesystem>
#endif

namespace vex::test {

#ifdef _WIN32
inline std::string describeStandardOutput()
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return "none";
    switch (::GetFileType(output)) {
    case FILE_TYPE_DISK: {
        wchar_t path[MAX_PATH];
        const DWORD length = ::GetFinalPathNameByHandleW(output, path, MAX_PATH, 0);
        std::string text = "file ";
        for (DWORD i = 0; i < length && i < MAX_PATH; ++i)
            text += static_cast<char>(path[i] < 0x80 ? path[i] : '?');
        return text;
    }
    case FILE_TYPE_PIPE: return "pipe";
    case FILE_TYPE_CHAR: {
        DWORD mode = 0;
        return ::GetConsoleMode(output, &mode) ? "console" : "NUL";
    }
    default: return "none";
    }
}
// What a program whose output is discarded sees.
inline std::string discardedOutput()
{
    return "NUL";
}
#else
inline std::string describeStandardOutput()
{
    return std::filesystem::read_symlink("/proc/self/fd/1").string();
}
inline std::string discardedOutput()
{
    return "/dev/null";
}
#endif

} // namespace vex::test
