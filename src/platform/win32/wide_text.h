// Conversions between the suite's strings (UTF-8 std::string, UTF-16 std::u16string) and the
// wide strings of the Win32 functions.
#pragma once

#include <string>
#include <string_view>

namespace vex::platform::win32 {

std::wstring wide(std::u16string_view text);
std::u16string utf16(std::wstring_view text);
// Bytes that are not UTF-8 become U+FFFD.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// The text of a Win32 error code, for PlatformError messages.
std::string errorText(unsigned long code);

} // namespace vex::platform::win32
