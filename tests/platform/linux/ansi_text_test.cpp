// The ANSI code page of the Linux platform: UTF-8 where the bytes are UTF-8, else the
// Windows-1252 of files made on Windows; written as UTF-8.
#ifndef _WIN32
#include "platform/linux/linux_platform.h"

#include <gtest/gtest.h>

namespace vex::test {
namespace {

TEST(LinuxAnsiText, ReadsUtf8ElseWindows1252)
{
    const struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        { "", u"" }, { "Chronalis 2009", u"Chronalis 2009" },
        { "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", u"été €" }, // UTF-8
        { "\xEF\xBB\xBF"
          "abc",
            u"abc" }, // a byte-order mark is dropped
        { "\xE9t\xE9 \x80", u"été €" }, // Windows-1252
        { "\x8C\x9C \x81\x8D\x8F\x90\x9D", u"Œœ \u0081\u008D\u008F\u0090\u009D" }, // unassigned
        { "\xC3", u"\u00C3" }, // a cut UTF-8 sequence is no UTF-8
    };
    platform::LinuxPlatform system;
    for (const auto& c : cases)
        EXPECT_EQ(system.decodeAnsi(c.bytes), c.text) << c.bytes;
}

TEST(LinuxAnsiText, WritesUtf8)
{
    platform::LinuxPlatform system;
    EXPECT_EQ(system.encodeAnsi(u"été €"), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(system.encodeAnsi(u"a\xD800"
                                u"b"),
        "a\xEF\xBF\xBD"
        "b"); // a lone surrogate
    EXPECT_EQ(system.decodeAnsi(system.encodeAnsi(u"Œuvre \U0001F600")), u"Œuvre \U0001F600");
}

} // namespace
} // namespace vex::test
#endif
