/*
 * Decodes Windows-1252 bytes into UTF-16 text with one code unit per byte, so the result has
 * exactly as many units as the input has bytes.
 */
#include "platform/windows_1252.h"

#include <array>

namespace vex::platform {

namespace {

// The code page differs from Latin-1 only in 0x80..0x9F.
constexpr std::array<char16_t, 32> kHigh
    = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
          0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

} // namespace

std::u16string decodeWindows1252(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80..0x9F index the table from 0. Every other byte keeps its own value as the
        // code point, as in Latin-1; for example, 0xE9 gives U+00E9.
        text += (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : static_cast<char16_t>(b);
    }
    return text;
}

} // namespace vex::platform
