// The shortcut writer's inputs: any target, working directory, arguments, description and show
// command either is refused or gives a file whose every part lies where its sizes say.
#include "platform/linux/shell_link_writer.h"

#include "fuzz_support.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace {

using namespace vex;

// A reader of the format's layout, from its published description, checking each part.
class LinkReader {
public:
    // Only a reference is held, so the string must outlive the reader, as bytes does for the whole
    // of checkLayout.
    explicit LinkReader(const std::string& bytes)
        : bytes_(bytes)
    { }

    // Each read first checks that four bytes lie inside the file. The bytes are read
    // little-endian, combined from the highest offset down, so 01 00 00 00 gives 1.
    std::uint32_t u32(std::size_t at) const
    {
        fuzz::check(at + 4 <= bytes_.size(), "a field lies inside the file");
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8)
                | static_cast<unsigned char>(bytes_[at + static_cast<std::size_t>(i)]);
        return value;
    }

    std::uint16_t u16(std::size_t at) const
    {
        fuzz::check(at + 2 <= bytes_.size(), "a field lies inside the file");
        // Little-endian as well: the byte at `at` is the low one, so 34 12 gives 0x1234.
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[at])
            | (static_cast<unsigned char>(bytes_[at + 1]) << 8));
    }

    // UTF-16 units from `at` up to a NUL unit that lies before `end`.
    std::u16string unicodeUntilNul(std::size_t at, std::size_t end) const
    {
        std::u16string text;
        // The loop steps one two-byte unit at a time. If no NUL comes before end, the check fails
        // instead of reading past the part.
        for (;; at += 2) {
            fuzz::check(at + 2 <= end, "a path ends inside its part");
            const std::uint16_t unit = u16(at);
            if (unit == 0)
                return text;
            text += static_cast<char16_t>(unit);
        }
    }

    // A 16-bit unit count comes first, then that many units. `at` is advanced past all of them, so
    // successive calls walk strings that lie back to back.
    std::u16string counted(std::size_t& at) const
    {
        const std::uint16_t count = u16(at);
        at += 2;
        std::u16string text;
        for (std::uint16_t i = 0; i < count; ++i, at += 2)
            text += static_cast<char16_t>(u16(at));
        return text;
    }

private:
    const std::string& bytes_;
};

void checkLayout(
    const std::string& bytes, const platform::ShellLink& link, const std::u16string& target)
{
    const LinkReader read(bytes);
    // The first field must be 0x4C, which is also the offset where the link information part is
    // read from next.
    fuzz::check(read.u32(0) == 0x4C, "the header has its size");
    const std::uint32_t flags = read.u32(0x14);
    fuzz::check(read.u32(0x3C) == static_cast<std::uint32_t>(link.showCommand), "the show command");

    const std::size_t info = 0x4C;
    // The part's first field is its own size, so infoEnd is where the counted strings start. It is
    // checked against the file's length before anything relies on it.
    const std::size_t infoEnd = info + read.u32(info);
    fuzz::check(infoEnd <= bytes.size(), "the link information lies inside the file");
    // The field at 0x1C within the part is an offset from the part's start, not from the file's
    // start.
    const std::size_t unicodePath = info + read.u32(info + 0x1C);
    fuzz::check(read.unicodeUntilNul(unicodePath, infoEnd) == target, "the target is stored whole");

    std::size_t at = infoEnd;
    // value() throws std::bad_optional_access if the stored path is not valid UTF-8, which ends
    // the run as a fault rather than a failed check.
    const std::u16string workingDirectory
        = platform::fromUtf8(link.workingDirectory.string()).value();
    // The order matters: counted advances `at` through the strings in sequence, so they are read
    // as description, working directory, then arguments, each paired with its flag bit.
    const std::pair<std::uint32_t, const std::u16string*> strings[]
        = { { 0x4, &link.description }, { 0x10, &workingDirectory }, { 0x20, &link.arguments } };
    for (const auto& [flag, expected] : strings) {
        // A bit must be set exactly when its text is non-empty, and only set bits are read, so an
        // empty text takes no space.
        fuzz::check(((flags & flag) != 0) == !expected->empty(), "a text is declared when present");
        if ((flags & flag) != 0)
            fuzz::check(read.counted(at) == *expected, "a text is stored whole");
    }
    // After the last string, a four-byte zero must close the file with nothing after it.
    fuzz::check(read.u32(at) == 0 && at + 4 == bytes.size(), "the file ends after its last part");
}

// Raw input bytes as UTF-16 units, lone surrogates included.
std::u16string units(const QByteArray& bytes)
{
    // An odd trailing byte is dropped, so five bytes give two units. Unpaired surrogates are kept
    // as they are.
    std::u16string text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    platform::ShellLink link;
    // The cast lets any byte through as the show command, negative values included.
    link.showCommand = static_cast<std::int8_t>(input.byte());
    link.target = input.part().toStdString();
    link.workingDirectory = input.part().toStdString();
    link.arguments = units(input.part());
    link.description = units(input.rest());

    std::string bytes;
    try {
        // A PlatformError refusal is an accepted outcome; only bytes the writer actually produces
        // are checked.
        bytes = platform::shellLinkBytes(link);
    } catch (const platform::PlatformError&) {
        return 0;
    }
    // Any target the writer accepted must decode from UTF-8. Its decoded form is what the file
    // must hold at the unicode path.
    const auto target = platform::fromUtf8(link.target.string());
    fuzz::check(target.has_value(), "a written target is valid text");
    checkLayout(bytes, link, *target);
    return 0;
}
