/*
 * Covers reading the product descriptor _logver.lic and the fixed product table. Strict reading
 * fills a ProductIdentity field by field and throws DescriptorError, which has a fixed heading and
 * a separate reason. Lenient reading returns only the code and version, and it gives nothing only
 * when the file is missing. Lookups by two-digit code and by number must agree on every row from 0
 * to 99, and shortcut names join the display name and the version. decodeAnsi reads UTF-8 and
 * otherwise falls back to Windows-1252.
 */
#include "common/ansi_text.h"
#include "common/product_descriptor.h"
#include "common/product_table.h"
#include "test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;
using namespace vex::common;

namespace {

// The bytes are written unchanged, so encodings and line endings reach the reader as given; the
// QFile is closed when it goes out of scope at the return.
QString folderWithDescriptor(const QByteArray& content)
{
    QString folder = QString::fromStdString(vex::test::makeFolder("product").string());
    QFile file(folder + u"/_logver.lic"_s);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return folder;
}

struct StrictCase {
    const char* line;
    int code, versionInterne;
    const char16_t* version;
    int versionMajeure;
    const char16_t* codeCourt;
    const char16_t* nom;
};

class StrictReading : public ::testing::TestWithParam<StrictCase> { };

TEST_P(StrictReading, ReadsEveryField)
{
    const StrictCase& c = GetParam();
    ProductIdentity identity;
    readDescriptorStrict(folderWithDescriptor(c.line), identity);
    EXPECT_EQ(identity.code, c.code);
    EXPECT_EQ(identity.versionInterne, c.versionInterne);
    EXPECT_EQ(identity.version, QString::fromUtf16(c.version));
    EXPECT_EQ(identity.versionMajeure, c.versionMajeure);
    EXPECT_EQ(identity.codeCourt, QString::fromUtf16(c.codeCourt));
    EXPECT_EQ(identity.nom, QString::fromUtf16(c.nom));
}

// Only the first line counts, as the second case's extra row shows, and versionMajeure is the
// number before the dot, so 2024.1 gives 2024.
INSTANTIATE_TEST_SUITE_P(Lines, StrictReading,
    ::testing::Values(StrictCase { "15;8;14.0;CHRR;Chronalis R\xC3\xA9seau;\r\n", 15, 8, u"14.0",
                          14, u"CHRR", u"Chronalis Réseau" },
        StrictCase { "1;8;14.0;CHR;Chronalis;\r\n99;1;1.0;X;Y;\r\n", 1, 8, u"14.0", 14, u"CHR",
            u"Chronalis" },
        // A name not followed by ";" reads as empty.
        StrictCase { "21;12;2024.1;CHRC;Chronalis Consult", 21, 12, u"2024.1", 2024, u"CHRC", u"" },
        // Windows-1252 from a file made on Windows.
        StrictCase { "15;8;14.0;CHRR;Chronalis R\xE9seau;", 15, 8, u"14.0", 14, u"CHRR",
            u"Chronalis Réseau" }));

struct BadCase {
    const char* name;
    const char* line;
};

class StrictRefusal : public ::testing::TestWithParam<BadCase> { };

TEST_P(StrictRefusal, RaisesWithTheDescriptorHeading)
{
    ProductIdentity identity;
    try {
        readDescriptorStrict(folderWithDescriptor(GetParam().line), identity);
        FAIL() << "accepted";
    } catch (const DescriptorError& error) {
        // Every refusal message starts with the same heading naming the file, and the reason is
        // also available on its own.
        EXPECT_TRUE(error.message().startsWith(
            u"Impossible de lire les informations dans le fichier \"_logver.lic\" :\n"_s));
        EXPECT_FALSE(error.reason().isEmpty());
    }
}

// The short code and the version are refused when they contain .. or /, and an empty short code is
// refused as well.
INSTANTIATE_TEST_SUITE_P(Lines, StrictRefusal,
    ::testing::Values(BadCase { "Empty", "" }, BadCase { "NoSemicolon", "15" },
        BadCase { "CodeNotNumber", "xx;8;14.0;CHR;C;" },
        BadCase { "InternalVersionNotNumber", "15;;14.0;CHR;C;" },
        BadCase { "VersionWithoutDot", "14;8;14;CHR;Intervo;" },
        BadCase { "VersionWithoutNumber", "14;8;.0;CHR;Intervo;" },
        BadCase { "FewerFields", "15;8;14.0" }, BadCase { "ShortCodeEscapes", "15;8;14.0;../x;C;" },
        BadCase { "ShortCodeEmpty", "15;8;14.0;;C;" },
        BadCase { "VersionEscapes", "15;8;14.0/../../x;CHR;C;" }),
    [](const auto& param) { return std::string(param.param.name); });

// Reading stops at the first bad field, here a version 14 without a dot, and the fields read
// before it stay set; codeCourt was never reached and is expected to hold xxx.
TEST(StrictReadingFailure, KeepsWhatWasReadBefore)
{
    ProductIdentity identity;
    EXPECT_THROW(readDescriptorStrict(folderWithDescriptor("14;8;14;CHR;Intervo;"), identity),
        DescriptorError);
    EXPECT_EQ(identity.code, 14);
    EXPECT_EQ(identity.versionInterne, 8);
    EXPECT_EQ(identity.version, u"14"_s);
    EXPECT_EQ(identity.codeCourt, u"xxx"_s);
}

TEST(StrictReadingFailure, MissingFile)
{
    ProductIdentity identity;
    QString folder = QString::fromStdString(vex::test::makeFolder("empty").string());
    try {
        readDescriptorStrict(folder, identity);
        FAIL() << "accepted";
    } catch (const DescriptorError& error) {
        // A missing file also raises DescriptorError, and its reason is the one that names the
        // missing file.
        EXPECT_TRUE(error.reason().startsWith(u"Fichier introuvable : "_s))
            << error.reason().toStdString();
    }
}

// A field counts only when a ";" ends it, so 01;8;14.0 gives an empty version. A version holding a
// path step also comes back empty while the code is kept, and an empty file still gives a line
// with empty fields.
TEST(LenientReading, TakesCodeAndVersion)
{
    struct {
        const char* line;
        const char16_t* code;
        const char16_t* version;
    } cases[] = {
        { "15;8;14.0;CHRR;Chronalis R\xC3\xA9seau;\r\n", u"15", u"14.0" },
        { "01;8;14.0", u"01", u"" },
        { "", u"", u"" },
        { "21;8;../../etc;X;Y;", u"21", u"" },
    };
    for (const auto& c : cases) {
        std::optional<DescriptorLine> line = readDescriptorLenient(folderWithDescriptor(c.line));
        ASSERT_TRUE(line) << c.line;
        EXPECT_EQ(line->code, QString::fromUtf16(c.code)) << c.line;
        EXPECT_EQ(line->version, QString::fromUtf16(c.version)) << c.line;
    }
    QString empty = QString::fromStdString(vex::test::makeFolder("none").string());
    // Only a folder without a descriptor file gives no line at all.
    EXPECT_FALSE(readDescriptorLenient(empty));
}

// The whole table: every row and every column, and no other code.
TEST(ProductTable, HoldsElevenRowsAsGiven)
{
    const ProductRow table[] = {
        { u"01"_s, u"Chronalis"_s, u"chrw.exe"_s, u"chrw.exe"_s },
        { u"02"_s, u"Divisa"_s, u"divisa.exe"_s, u"divisa.exe"_s },
        { u"03"_s, u"Gradix"_s, u"Gradix.exe"_s, u"gradix.exe"_s },
        { u"04"_s, u"Lettrine"_s, u"Lettri95.exe"_s, u"lettrine.exe"_s },
        { u"05"_s, QString(), u"ChrManuel.exe"_s, QString() },
        { u"09"_s, u"Famelia"_s, u"Famelia.exe"_s, u"famelia.exe"_s },
        { u"12"_s, u"Planifia - Elevia - Scolanet"_s, u"Planifia.exe"_s, QString() },
        { u"14"_s, u"Intervo"_s, u"intervo.exe"_s, u"intervo.exe"_s },
        { u"15"_s, u"Chronalis Réseau"_s, u"chrwres.exe"_s, u"chrwres.exe"_s },
        { u"21"_s, u"Chronalis Consult"_s, u"chrwcons.exe"_s, u"chrwcons.exe"_s },
        { u"22"_s, QString(), u"snt.exe"_s, QString() },
    };
    // byNumber indexes the expected rows by numeric code, so the loop can try every number from 0
    // to 99 and require both lookups to fail for the eighty-nine numbers that are not in the
    // table.
    std::map<int, const ProductRow*> byNumber;
    for (const ProductRow& row : table)
        byNumber[row.code.toInt()] = &row;
    for (int number = 0; number <= 99; ++number) {
        SCOPED_TRACE(number);
        // The code form is always two digits with a leading zero, so 3 becomes 03.
        const QString code = u"%1"_s.arg(number, 2, 10, QLatin1Char('0'));
        const std::optional<ProductRow> byCode = productByCode(code);
        const std::optional<ProductRow> numbered = productByNumber(number);
        const auto wanted = byNumber.find(number);
        if (wanted == byNumber.end()) {
            EXPECT_FALSE(byCode.has_value());
            EXPECT_FALSE(numbered.has_value());
            continue;
        }
        const ProductRow& row = *wanted->second;
        // Both lookups must return the same full row, every column included.
        for (const std::optional<ProductRow>& found : { byCode, numbered }) {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->code, row.code);
            EXPECT_EQ(found->displayName, row.displayName);
            EXPECT_EQ(found->downloadCentreExe, row.downloadCentreExe);
            EXPECT_EQ(found->clientExe, row.clientExe);
        }
        // What `install` names the shortcuts after.
        EXPECT_EQ(displayName(code), row.displayName);
        EXPECT_EQ(shortcutName(code, u"14.0"_s), row.displayName + u" 14.0"_s);
    }
}

TEST(ProductTable, ShortcutNames)
{
    EXPECT_EQ(shortcutName(u"15"_s, u"14.0"_s), u"Chronalis Réseau 14.0"_s);
    EXPECT_EQ(shortcutName(u"01"_s, u"14.0"_s), u"Chronalis 14.0"_s);
    EXPECT_EQ(shortcutName(u"05"_s, u"14.0"_s), u" 14.0"_s);
    EXPECT_EQ(shortcutName(u"22"_s, u"1.0"_s), u" 1.0"_s);
    EXPECT_EQ(shortcutName(u"1"_s, u"1.0"_s), u" 1.0"_s);
}

TEST(ProductTable, BothCodeForms)
{
    // productByCode matches only the two-digit form, so 4 finds nothing; gaps such as 7 and
    // negative numbers give no row.
    EXPECT_EQ(productByNumber(12)->downloadCentreExe, u"Planifia.exe"_s);
    EXPECT_TRUE(productByNumber(12)->clientExe.isEmpty());
    EXPECT_EQ(productByNumber(3)->clientExe, u"gradix.exe"_s);
    EXPECT_EQ(productByNumber(3)->downloadCentreExe, u"Gradix.exe"_s);
    EXPECT_EQ(productByCode(u"04"_s)->clientExe, u"lettrine.exe"_s);
    EXPECT_FALSE(productByNumber(7));
    EXPECT_FALSE(productByNumber(-1));
    EXPECT_FALSE(productByCode(u"4"_s));
}

TEST(AnsiText, Utf8OrWindows1252)
{
    // Valid UTF-8 is decoded as such. Otherwise the bytes are read as Windows-1252, which differs
    // from Latin-1 in the 0x80 to 0x9F range used by the second case.
    EXPECT_EQ(decodeAnsi("caf\xC3\xA9"), u"café"_s);
    EXPECT_EQ(decodeAnsi("caf\xE9 \x80 \x9C"), u"café € œ"_s);
}

} // namespace
