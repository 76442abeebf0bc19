/*
 * Converts the suite's strings to and from the wide strings of Win32: UTF-16 and wide strings are
 * copied unit by unit, both being 16-bit on Windows, while UTF-8 goes through the system's
 * code-page functions, and errorText turns an error code into trimmed UTF-8.
 */
#include "platform/win32/wide_text.h"

#include "platform/win32/windows_api.h"

namespace vex::platform::win32 {

std::wstring wide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

std::u16string utf16(std::wstring_view text)
{
    return std::u16string(text.begin(), text.end());
}

std::wstring wideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    // The first call, with no buffer, only measures; the second fills a buffer of that length.
    // Empty text returns early so that no zero length reaches the system.
    const int size
        = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

std::string utf8FromWide(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
        size, nullptr, nullptr);
    return result;
}

std::string errorText(unsigned long code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A code the system has no text for gives "error " followed by its number.
    std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(code);
    if (buffer)
        ::LocalFree(buffer);
    // System messages end with a line break, trimmed so the text fits inside a longer message.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return utf8FromWide(text);
}

} // namespace vex::platform::win32
