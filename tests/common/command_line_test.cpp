// The programs' Windows-style options, as deployment tools write them.
#include "common/command_line.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vex::common {
namespace {

// The bool marks the options that need a value, so quiet is a flag while log and dir must be given
// as /name=value.
const QList<Option> kOptions { { u"quiet"_s, false }, { u"log"_s, true }, { u"dir"_s, true } };
// At most one bare word is accepted, matched without regard to case, so SV reads as sv.
const QStringList kWords { u"sv"_s, u"cd"_s };

struct LineCase {
    const char* name;
    QStringList arguments;
    QString error; // the start of the refusal; empty: accepted
    QStringList options; // name=value, sorted
    QStringList words;
    bool help = false;
};

class CommandLineCases : public ::testing::TestWithParam<LineCase> { };

TEST_P(CommandLineCases, ReadsOrRefuses)
{
    const LineCase& c = GetParam();
    const ParsedCommandLine line = parseCommandLine(c.arguments, kOptions, kWords);
    // Both checks are needed: the error must start with the expected text, and it must be empty
    // exactly when that text is empty, since every string starts with an empty one.
    EXPECT_TRUE(line.error.startsWith(c.error)) << line.error.toStdString();
    EXPECT_EQ(line.error.isEmpty(), c.error.isEmpty()) << line.error.toStdString();
    // The parsed options are flattened to name=value in map order, so a flag shows as quiet= with
    // an empty value and the expected lists are sorted to match.
    QStringList options;
    for (auto it = line.options.begin(); it != line.options.end(); ++it)
        options << it.key() + u'=' + it.value();
    EXPECT_EQ(options, c.options);
    EXPECT_EQ(line.words, c.words);
    EXPECT_EQ(line.help, c.help);
}

// A refusal still reports what was read before the bad argument: Unknown keeps quiet and TwoWords
// keeps sv.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineCases,
    ::testing::Values(LineCase { "AnyCaseEitherSign", { u"-QUIET"_s, u"/Log=C:\\a b\\x.log"_s }, {},
                          { u"log=C:\\a b\\x.log"_s, u"quiet="_s }, {} },
        // A value keeps its case and everything after the first "=".
        LineCase { "ValueWithEquals", { u"/dir=D:\\A=B"_s }, {}, { u"dir=D:\\A=B"_s }, {} },
        LineCase { "Words", { u"/quiet"_s, u"SV"_s }, {}, { u"quiet="_s }, { u"sv"_s } },
        LineCase { "Help", { u"/?"_s }, {}, {}, {}, true },
        LineCase { "Unknown", { u"/quiet"_s, u"/silent"_s }, u"Option inconnue : « /silent »"_s,
            { u"quiet="_s }, {} },
        LineCase {
            "MissingValue", { u"/log"_s }, u"L'option « /log » attend une valeur"_s, {}, {} },
        LineCase { "EmptyValue", { u"/log="_s }, u"L'option « /log » attend une valeur"_s, {}, {} },
        LineCase {
            "ValueOnAFlag", { u"/quiet=oui"_s }, u"L'option « /quiet » ne prend pas"_s, {}, {} },
        LineCase { "Twice", { u"/quiet"_s, u"-quiet"_s }, u"L'option « /quiet » est donnée deux"_s,
            { u"quiet="_s }, {} },
        LineCase {
            "TwoWords", { u"sv"_s, u"cd"_s }, u"Paramètre inattendu : « cd »"_s, {}, { u"sv"_s } },
        LineCase { "LoneSign", { u"/"_s }, u"Paramètre inattendu : « / »"_s, {}, {} }),
    [](const auto& param) { return std::string(param.param.name); });

TEST(CommandLine, QuietWithAValueStillNamesQuiet)
{
    // namesOption matches on the name alone, with either sign, any case, and with or without a
    // value. It still needs a sign and the whole name, so quieter and a bare quiet do not count.
    EXPECT_TRUE(namesOption(u"/quiet"_s, u"quiet"_s));
    EXPECT_TRUE(namesOption(u"-QUIET=oui"_s, u"quiet"_s));
    EXPECT_TRUE(namesOption(u"/quiet="_s, u"quiet"_s));
    EXPECT_FALSE(namesOption(u"/quieter"_s, u"quiet"_s));
    EXPECT_FALSE(namesOption(u"quiet"_s, u"quiet"_s));
}

TEST(CommandLine, QtsOwnOptionsAreLeftToQt)
{
    // Qt's options go together with the value that follows them when they take one, as in
    // -platform offscreen and -qwindowtitle Titre; -style=fusion and --reverse go as single items.
    const QStringList line { u"-platform"_s, u"offscreen"_s, u"/quiet"_s, u"-style=fusion"_s,
        u"--reverse"_s, u"sv"_s, u"-qwindowtitle"_s, u"Titre"_s, u"/log=x.log"_s };
    EXPECT_EQ(withoutQtOptions(line), (QStringList { u"/quiet"_s, u"sv"_s, u"/log=x.log"_s }));
    // Ours, and what only looks like Qt's, stay.
    const QStringList ours { u"/platform"_s, u"-PLATFORM"_s, u"-quiet"_s, u"-log=a"_s };
    // Only a single dash with the exact lower-case name marks Qt's option here; a slash or upper
    // case keeps the argument as ours.
    EXPECT_EQ(withoutQtOptions(ours), ours);
}

} // namespace
} // namespace vex::common
