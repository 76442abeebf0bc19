// Byte encodings of the toolkit's streams and files (internal to the toolkit).
#pragma once

#include "strtoolkit/uStrUtil.h"

namespace strtoolkit::detail {

// Decodes ABytes: with AEncoding, its own byte-order mark is skipped when present; without,
// the byte-order mark decides (UTF-8, UTF-16 LE or BE), else the ANSI code page.
QString DecodeBytes(const QByteArray& ABytes, std::optional<TEncoding> AEncoding);
QByteArray EncodeText(const QString& AText, TEncoding AnEncoding);
// UTF-16 little-endian code units, two bytes each, no byte-order mark.
QByteArray Utf16LE(const QString& AText);
QByteArray ReadAll(QIODevice& AStream);
QByteArray ReadFile(const QString& AFileName);
[[noreturn]] void RaiseFileError(const QString& AFileName, const QString& AReason);

} // namespace strtoolkit::detail
