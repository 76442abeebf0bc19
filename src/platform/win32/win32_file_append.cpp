#include "platform/win32/win32_platform.h"
#include "platform/win32/windows_api.h"

namespace vex::platform {

bool Win32Platform::appendToFile(const fs::path& file, std::string_view bytes)
{
    // With only FILE_APPEND_DATA the system places every write at the end of the file as one
    // piece, whoever else appends meanwhile.
    const HANDLE handle = ::CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok
        = ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        && written == bytes.size();
    return ::CloseHandle(handle) && ok;
}

} // namespace vex::platform
