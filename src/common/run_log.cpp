#include "common/run_log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace vex::common {

RunLog::RunLog(const QString& path, QString program)
    : path_(QFileInfo(path).absoluteFilePath())
    , program_(std::move(program))
    , file_(path_)
{
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // Unbuffered: a line reaches the file in one write, between another program's lines.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
}

void RunLog::write(const QString& text)
{
    if (!file_.isOpen())
        return;
    static const QRegularExpression breaks(u"\\s*[\\r\\n]+\\s*"_s);
    const QString line = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" ["_s
        + program_ + u"] "_s + text.trimmed().replace(breaks, u" "_s) + u"\r\n"_s;
    file_.write(line.toUtf8());
}

} // namespace vex::common
