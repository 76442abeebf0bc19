// The text files the suite shares ("_logver.lic", "log.conf", "wssntconfig.ini") are in the
// system's ANSI code page, as the current platform reads and writes it.
#pragma once

#include <QByteArray>
#include <QString>

namespace vex::common {

QString decodeAnsi(const QByteArray& bytes);
QByteArray encodeAnsi(const QString& text);

} // namespace vex::common
