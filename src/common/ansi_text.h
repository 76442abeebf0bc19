// The text files the suite shares ("_logver.lic", "log.conf", "wssntconfig.ini") are in the
// system's ANSI code page. Here: read as UTF-8 when valid, else as Windows-1252 (files made on
// Windows); written as UTF-8.
#pragma once

#include <QByteArray>
#include <QString>

namespace vex::common {

QString decodeAnsi(const QByteArray& bytes);
QByteArray encodeAnsi(const QString& text);

} // namespace vex::common
