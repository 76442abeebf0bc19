/*
 * Finds the process's standard output on Windows and writes UTF-8 to it, as Unicode characters to
 * a console and as raw bytes to a file or pipe.
 */
#include "platform/standard_output.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <limits>

namespace vex::platform {

namespace {

HANDLE standardOutput()
{
    HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    // A handle of unknown type counts as no output at all.
    return ::GetFileType(handle) == FILE_TYPE_UNKNOWN ? nullptr : handle;
}

} // namespace

bool hasStandardOutput()
{
    return standardOutput() != nullptr;
}

bool writeStandardOutput(std::string_view utf8)
{
    HANDLE handle = standardOutput();
    if (!handle)
        return false;
    // A console shows its own code page: it is given the characters, not the bytes.
    if (::GetFileType(handle) == FILE_TYPE_CHAR) {
        const std::wstring text = win32::wideFromUtf8(utf8);
        DWORD written = 0;
        if (::WriteConsoleW(
                handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            return true;
    }
    // Reached for files and pipes, and for a console whose WriteConsoleW failed. Chunks are capped
    // below the DWORD range; a write reporting zero bytes ends the loop with false rather than
    // spinning forever.
    while (!utf8.empty()) {
        const DWORD chunk = static_cast<DWORD>(
            std::min<size_t>(utf8.size(), std::numeric_limits<DWORD>::max() / 2));
        DWORD written = 0;
        if (!::WriteFile(handle, utf8.data(), chunk, &written, nullptr) || written == 0)
            return false;
        utf8.remove_prefix(written);
    }
    return true;
}

} // namespace vex::platform
