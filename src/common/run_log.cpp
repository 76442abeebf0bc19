#include "common/run_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace vex::common {

RunLog::RunLog(const QString& path, QString program)
    : path_(QFileInfo(path).absoluteFilePath())
    , program_(std::move(program))
{
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QFile file(path_);
    writable_ = file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void RunLog::write(const QString& text)
{
    if (!writable_)
        return;
    static const QRegularExpression breaks(u"\\s*[\\r\\n]+\\s*"_s);
    const QString line = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" ["_s
        + program_ + u"] "_s + text.trimmed().replace(breaks, u" "_s) + u"\r\n"_s;
    // Opened for each line: another program writing to the same file meanwhile (the download
    // centre that install starts) is appended to, never written over.
    QFile file(path_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        file.write(line.toUtf8());
}

} // namespace vex::common
