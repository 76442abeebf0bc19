/*
 * Maps two-digit product codes to display names and executables using a fixed table of 11 rows.
 * Each lookup scans the rows in order and compares codes as exact strings. The lookup by number
 * first formats the number into that two-digit form.
 */
#include "common/product_table.h"

#include <array>

namespace vex::common {

namespace {

struct Row {
    const char16_t* code;
    const char16_t* displayName;
    const char16_t* downloadCentreExe;
    const char16_t* clientExe;
};

// An empty displayName or clientExe means the product has none. The rows for "05" and "22" leave
// both empty.
constexpr std::array<Row, 11> kProducts { {
    { u"01", u"Chronalis", u"chrw.exe", u"chrw.exe" },
    { u"02", u"Divisa", u"divisa.exe", u"divisa.exe" },
    { u"03", u"Gradix", u"Gradix.exe", u"gradix.exe" },
    { u"04", u"Lettrine", u"Lettri95.exe", u"lettrine.exe" },
    { u"05", u"", u"ChrManuel.exe", u"" },
    { u"09", u"Famelia", u"Famelia.exe", u"famelia.exe" },
    { u"12", u"Planifia - Elevia - Scolanet", u"Planifia.exe", u"" },
    { u"14", u"Intervo", u"intervo.exe", u"intervo.exe" },
    { u"15", u"Chronalis Réseau", u"chrwres.exe", u"chrwres.exe" },
    { u"21", u"Chronalis Consult", u"chrwcons.exe", u"chrwcons.exe" },
    { u"22", u"", u"snt.exe", u"" },
} };

ProductRow toRow(const Row& row)
{
    return { QString::fromUtf16(row.code), QString::fromUtf16(row.displayName),
        QString::fromUtf16(row.downloadCentreExe), QString::fromUtf16(row.clientExe) };
}

} // namespace

std::optional<ProductRow> productByCode(const QString& code)
{
    // The comparison is exact, so "1" finds nothing while "01" finds its row.
    for (const Row& row : kProducts)
        if (code == QStringView(row.code))
            return toRow(row);
    return std::nullopt;
}

std::optional<ProductRow> productByNumber(int code)
{
    // The range check keeps every code at two digits: 5 becomes "05" and 15 becomes "15". A value
    // of 100 or more is refused before formatting.
    if (code < 0 || code > 99)
        return std::nullopt;
    return productByCode(QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0')));
}

QString displayName(const QString& code)
{
    std::optional<ProductRow> row = productByCode(code);
    return row ? row->displayName : QString();
}

QString shortcutName(const QString& code, const QString& version)
{
    // An unknown code gives an empty display name, so the result starts with the blank, for
    // example " 14.0".
    return displayName(code) + QLatin1Char(' ') + version;
}

} // namespace vex::common
