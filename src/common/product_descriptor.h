// The product descriptor "_logver.lic": one line "code;internal version;version;short code;name;"
// lying in the installed product's folder. The download centre reads it strictly; `install`
// and `client` only need it to open.
#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace vex::common {

inline constexpr char16_t kDescriptorFileName[] = u"_logver.lic";

// The descriptor's fields as the download centre holds them, with their values before reading.
struct ProductIdentity {
    QString nom;
    QString codeCourt = QStringLiteral("xxx");
    int code = 0;
    int versionInterne = 0;
    QString version;
    int versionMajeure = 0;
};

class DescriptorError : public std::runtime_error {
public:
    explicit DescriptorError(const QString& reason);
    const QString& reason() const noexcept { return reason_; }
    // The text the download centre shows: its heading and the reason.
    QString message() const;

private:
    QString reason_;
};

// The first line of `text`, the fields cut at each ";" without trimming. A field not followed
// by its ";" reads as empty. `index` counts from 1.
QString descriptorField(const QString& firstLine, int index);

// Reads the descriptor of `folder` into `identity` field by field, so that after a failure it
// holds what was read before it. Raises DescriptorError on a missing or empty file, a code or
// internal version that is not an integer, a version without a number before a ".", and a
// short code or version that could not safely become part of a file name.
void readDescriptorStrict(const QString& folder, ProductIdentity& identity);

// Code and version as `install` and `client` read them.
struct DescriptorLine {
    QString code;
    QString version;
};

// nullopt when the file cannot be opened; malformed content gives empty or unknown values.
// A version that could not safely be part of a shortcut's file name reads as empty.
std::optional<DescriptorLine> readDescriptorLenient(const QString& folder);

// Whether `text` may stand inside a file name without changing where the file goes.
bool isSafeFileNamePart(const QString& text);

} // namespace vex::common
