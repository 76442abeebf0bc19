/*
 * Converts between UTF-8 and UTF-16 through code points: each decoder reads one code point at a
 * position and advances it, each encoder appends one, and toUtf8 and fromUtf8 loop over them,
 * failing on the first bad sequence. foldCase maps one code point from capital to small in a few
 * scripts; the two string forms decode, fold and re-encode, keeping undecodable units or bytes as
 * they stand so that a folded name can still be compared.
 */
#include "platform/text_encoding.h"

namespace vex::platform {

namespace {

// Expects a scalar value as the decoders give it (at most 0x10FFFF, no surrogate); for example
// U+00E9 becomes the two bytes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give 0xD83D and its low ten
        // bits, 0x200, give 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Decodes one code point at `i`; nullopt on a malformed, overlong or surrogate sequence.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text fails instead of reading past it.
    if (i + static_cast<std::size_t>(length) > text.size())
        return std::nullopt;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        // For 0xC3 0xA9: 0x03 shifted left by six, ORed with 0x29, gives 0xE9.
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms (0xC0 0x80 gives 0, below the minimum 0x80), values past 0x10FFFF from leads
    // 0xF5 to 0xF7, and encoded surrogates are refused; `i` advances only on success.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    i += static_cast<std::size_t>(length);
    return c;
}

// Decodes one code point of UTF-16 at `i`; nullopt on a lone surrogate.
std::optional<char32_t> decodeUtf16(std::u16string_view text, std::size_t& i)
{
    // `i` moves past the first unit even when nullopt is returned, which the UTF-16 foldCase
    // relies on to copy a lone unit.
    const char16_t unit = text[i++];
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit > 0xDBFF || i == text.size() || text[i] < 0xDC00 || text[i] > 0xDFFF)
        return std::nullopt;
    const char16_t low = text[i++];
    // 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
}

} // namespace

std::optional<std::string> toUtf8(std::u16string_view text)
{
    std::string out;
    // One byte per unit is the least the result can need.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = decodeUtf16(text, i);
        if (!c)
            return std::nullopt;
        appendUtf8(out, *c);
    }
    return out;
}

std::optional<std::u16string> fromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = decodeUtf8(text, i);
        if (!c)
            return std::nullopt;
        appendUtf16(out, *c);
    }
    return out;
}

char32_t foldCase(char32_t c)
{
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
    // 0xD7 is skipped inside the range; 0xC9 folds to 0xE9.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) // Latin-1 capitals
        return c + 0x20;
    if (c >= 0x100 && c <= 0x17F) { // Latin Extended-A: capital/small pairs
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if (c == 0x178)
            return 0xFF;
        // Capitals are even from 0x100 but odd in these two runs, so 0x100 folds to 0x101 and
        // 0x139 to 0x13A, while small letters come back unchanged; the listed exceptions and 0x178
        // (to 0xFF) are taken out first.
        const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool capital = oddPairs ? (c % 2 == 1) : (c % 2 == 0);
        return capital ? c + 1 : c;
    }
    // 0x391 folds to 0x3B1; 0x3A2 is left out of the range.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) // Greek capitals
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) // Cyrillic capitals
        return c + 0x20;
    // The first sixteen Cyrillic capitals have their small forms 0x50 higher, from 0x450.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

std::u16string foldCase(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        if (const auto c = decodeUtf16(text, i))
            appendUtf16(out, foldCase(*c));
        else
            out += text.substr(start, i - start);
    }
    return out;
}

std::string foldCaseUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const auto c = decodeUtf8(text, i))
            appendUtf8(out, foldCase(*c));
        else
            out += text[i++];
    }
    return out;
}

} // namespace vex::platform
