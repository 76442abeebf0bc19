#include "common/run_log.h"

#include "common/ansi_text.h"
#include "platform/platform.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace vex::common {

RunLog::RunLog(const QString& path, QString program)
    : path_(QFileInfo(path).absoluteFilePath())
    , program_(std::move(program))
{
    QDir().mkpath(QFileInfo(path_).absolutePath());
    writable_ = platform::current().appendToFile(path_.toStdU16String(), {});
}

void RunLog::write(const QString& text)
{
    if (!writable_)
        return;
    static const QRegularExpression breaks(u"\\s*[\\r\\n]+\\s*"_s);
    const QString line = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" ["_s
        + program_ + u"] "_s + text.trimmed().replace(breaks, u" "_s) + u"\r\n"_s;
    // In the code page of "log.conf", which install shares with its unattended runs. One
    // append per line: another program writing to the same file meanwhile (the download
    // centre that install starts) never cuts into it.
    platform::current().appendToFile(path_.toStdU16String(), encodeAnsi(line).toStdString());
}

} // namespace vex::common
