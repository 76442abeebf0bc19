/*
 * Builds the bytes of a Windows shortcut file for a ShellLink and writes them with
 * writeFileAtomically. All numbers are little-endian. The bytes are: a fixed header with flags and
 * the target's attributes, times and size from stat; a LinkInfo block giving the target path in a
 * Windows-1252 and a UTF-16 copy; a length-counted UTF-16 string for each optional field the flags
 * declare; and a zero terminal block. Invalid UTF-8, an empty or overlong target, or a target
 * holding NUL raises PlatformError before anything is written.
 */
#include "platform/linux/shell_link_writer.h"

#include "platform/linux/atomic_file.h"
#include "platform/text_encoding.h"

#include <array>
#include <cstdint>
#include <sys/stat.h>

namespace vex::platform {

namespace {

// LinkFlags
constexpr std::uint32_t hasLinkInfo = 0x2;
constexpr std::uint32_t hasName = 0x4;
constexpr std::uint32_t hasWorkingDir = 0x10;
constexpr std::uint32_t hasArguments = 0x20;
constexpr std::uint32_t isUnicode = 0x80;

// FileAttributes
constexpr std::uint32_t attributeReadOnly = 0x1;
constexpr std::uint32_t attributeDirectory = 0x10;
constexpr std::uint32_t attributeArchive = 0x20;

// The header's own byte count: 4 + 16 + 4 + 4 + 24 + 4 + 4 + 4 + 2 + 2 + 4 + 4 = 76.
constexpr std::uint32_t headerSize = 0x4C;
// Nine 32-bit fields open linkInfo's output, so 9 × 4 = 36.
constexpr std::uint32_t linkInfoHeaderSize = 0x24; // with the Unicode path offsets
constexpr std::uint32_t driveFixed = 3;

// CLSID 00021401-0000-0000-C000-000000000046 in its byte order on disk.
constexpr std::array<unsigned char, 16> linkClsid = { 0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };

// Writes the low byte first: put32 of 0x4C appends 4C 00 00 00.
void put16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

void put64(std::string& out, std::uint64_t value)
{
    put32(out, static_cast<std::uint32_t>(value));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

void putUtf16(std::string& out, std::u16string_view text)
{
    for (const char16_t unit : text)
        put16(out, unit);
}

// The system code page of the Windows this format comes from; what it cannot hold becomes '?'
// (readers take the Unicode copy that follows).
std::string toWindows1252(std::u16string_view text)
{
    // Entry i is the UTF-16 unit that byte 0x80 + i stands for. Zero marks a byte with no
    // character, and the lookup skips it.
    static constexpr std::array<char16_t, 32> high
        = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
              0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
              0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
    std::string out;
    for (const char16_t c : text) {
        // These units equal their byte value: U+00E9 becomes byte 0xE9.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char byte = '?';
        // A unit found nowhere in the table stays '?': U+4E2D gives '?'.
        for (std::size_t i = 0; i < high.size(); ++i) {
            if (high[i] != 0 && high[i] == c)
                byte = static_cast<char>(0x80 + i);
        }
        out += byte;
    }
    return out;
}

std::u16string unicode(const std::string& utf8, const char* what)
{
    auto text = fromUtf8(utf8);
    if (!text)
        throw PlatformError(std::string("The shortcut's ") + what + " is not valid UTF-8.");
    return *text;
}

// The count is in UTF-16 units, not bytes, hence the limit of 65535.
void putCountedString(std::string& out, std::u16string_view text, const char* what)
{
    if (text.size() > 0xFFFF)
        throw PlatformError(std::string("The shortcut's ") + what + " is too long.");
    put16(out, static_cast<std::uint16_t>(text.size()));
    putUtf16(out, text);
}

std::uint64_t fileTime(const struct timespec& time)
{
    // Counts 100 ns ticks from the 1601 epoch of file times. The Unix epoch itself gives
    // 11644473600 × 10,000,000 = 116444736000000000, and times before 1601 become 0.
    constexpr std::int64_t unixEpochInWindowsSeconds = 11644473600;
    const std::int64_t seconds = time.tv_sec + unixEpochInWindowsSeconds;
    if (seconds < 0)
        return 0;
    return static_cast<std::uint64_t>(seconds) * 10'000'000u
        + static_cast<std::uint64_t>(time.tv_nsec / 100);
}

std::string linkInfo(const std::u16string& target)
{
    const std::string ansi = toWindows1252(target);
    std::string volume;
    put32(volume, 0x11); // VolumeIDSize: the four fields and an empty label
    put32(volume, driveFixed);
    put32(volume, 0); // DriveSerialNumber
    // Points at the empty label byte right after the four 32-bit fields (4 × 4 = 16).
    put32(volume, 0x10); // VolumeLabelOffset
    volume += '\0';

    // For target "C:\a" (4 units): volume at 36, base path at 53, suffix at 53 + 4 + 1 = 58,
    // Unicode base path at 59, Unicode suffix at 59 + 2 × 5 = 69, size 71. That is exactly the
    // number of bytes appended below.
    const std::uint32_t volumeOffset = linkInfoHeaderSize;
    const auto basePathOffset = static_cast<std::uint32_t>(volumeOffset + volume.size());
    const auto suffixOffset = static_cast<std::uint32_t>(basePathOffset + ansi.size() + 1);
    const std::uint32_t basePathUnicodeOffset = suffixOffset + 1;
    const auto suffixUnicodeOffset
        = static_cast<std::uint32_t>(basePathUnicodeOffset + 2 * (target.size() + 1));
    const std::uint32_t size = suffixUnicodeOffset + 2;

    std::string out;
    put32(out, size);
    put32(out, linkInfoHeaderSize);
    put32(out, 0x1); // VolumeIDAndLocalBasePath
    put32(out, volumeOffset);
    put32(out, basePathOffset);
    put32(out, 0); // CommonNetworkRelativeLinkOffset
    put32(out, suffixOffset);
    put32(out, basePathUnicodeOffset);
    put32(out, suffixUnicodeOffset);
    out += volume;
    out += ansi;
    out += '\0';
    out += '\0'; // CommonPathSuffix: empty
    putUtf16(out, target);
    put16(out, 0);
    put16(out, 0); // CommonPathSuffixUnicode: empty
    return out;
}

} // namespace

std::string shellLinkBytes(const ShellLink& link)
{
    const std::u16string target = unicode(link.target.string(), "target");
    const std::u16string workingDirectory
        = unicode(link.workingDirectory.string(), "working directory");
    if (target.empty())
        throw PlatformError("A shortcut needs a target.");
    if (target.size() > 0xFFFF || target.find(u'\0') != std::u16string::npos)
        throw PlatformError("The shortcut's target is not a path.");

    // An optional string is declared only when it holds something: readers reject an empty one.
    std::uint32_t flags = hasLinkInfo | isUnicode;
    if (!link.description.empty())
        flags |= hasName;
    if (!workingDirectory.empty())
        flags |= hasWorkingDir;
    if (!link.arguments.empty())
        flags |= hasArguments;

    struct stat info { };
    // stat follows links. A missing target still gets a shortcut, with the archive attribute, zero
    // times and zero size.
    const bool targetExists = ::stat(link.target.c_str(), &info) == 0;
    std::uint32_t attributes = attributeArchive;
    // This is an assignment, not an OR, so a folder is marked as a directory without the archive
    // bit.
    if (targetExists && S_ISDIR(info.st_mode))
        attributes = attributeDirectory;
    // Read-only depends only on the owner's write bit.
    if (targetExists && (info.st_mode & S_IWUSR) == 0)
        attributes |= attributeReadOnly;

    std::string out;
    put32(out, headerSize);
    out.append(reinterpret_cast<const char*>(linkClsid.data()), linkClsid.size());
    put32(out, flags);
    put32(out, attributes);
    put64(out, targetExists ? fileTime(info.st_ctim) : 0); // CreationTime
    put64(out, targetExists ? fileTime(info.st_atim) : 0); // AccessTime
    put64(out, targetExists ? fileTime(info.st_mtim) : 0); // WriteTime
    // Only the low 32 bits of st_size are kept: a 5 GiB file records 1 GiB.
    put32(out, targetExists ? static_cast<std::uint32_t>(info.st_size) : 0); // FileSize, low bits
    put32(out, 0); // IconIndex
    put32(out, static_cast<std::uint32_t>(link.showCommand));
    put16(out, 0); // HotKey
    put16(out, 0); // Reserved1
    put32(out, 0); // Reserved2
    put32(out, 0); // Reserved3

    out += linkInfo(target);
    // Each string is written only when its flag was set above, and in flag order, so the declared
    // flags and the data always agree.
    if (flags & hasName)
        putCountedString(out, link.description, "description");
    if (flags & hasWorkingDir)
        putCountedString(out, workingDirectory, "working directory");
    if (flags & hasArguments)
        putCountedString(out, link.arguments, "arguments");
    put32(out, 0); // TerminalBlock of the extra data
    return out;
}

void writeShellLinkFile(const fs::path& linkFile, const ShellLink& link)
{
    writeFileAtomically(linkFile, shellLinkBytes(link));
}

} // namespace vex::platform
