// The fixed table from product code to display name and executables.
#pragma once

#include <QString>

#include <optional>

namespace vex::common {

struct ProductRow {
    QString code; // two digits, "01"
    QString displayName; // empty: the product has no display name
    QString downloadCentreExe;
    QString clientExe; // empty: `client` has no row for it
};

// The row of a two-character code ("15"), as `install` and `client` compare it.
std::optional<ProductRow> productByCode(const QString& code);
// The row of a numeric code (15), as the download centre compares it.
std::optional<ProductRow> productByNumber(int code);

// The display name of `code`, empty when it has none.
QString displayName(const QString& code);

// The name `install` and `client` give the product's desktop shortcuts: display name, one
// blank, version ("Chronalis Réseau 14.0").
QString shortcutName(const QString& code, const QString& version);

} // namespace vex::common
