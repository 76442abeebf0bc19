/*
 * Converts between QString and bytes in the system's ANSI code page by passing UTF-16 or byte
 * views to the current platform's converter.
 */
#include "common/ansi_text.h"

#include "platform/platform.h"

namespace vex::common {

QString decodeAnsi(const QByteArray& bytes)
{
    return QString::fromStdU16String(platform::current().decodeAnsi(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

QByteArray encodeAnsi(const QString& text)
{
    return QByteArray::fromStdString(platform::current().encodeAnsi(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()))));
}

} // namespace vex::common
