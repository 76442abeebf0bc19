#include "common/folder_write_test.h"

#include <QDir>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace vex::common {

bool folderAcceptsNewFile(const QString& folder)
{
    // Created exclusively: a name that exists is never taken.
    QTemporaryFile probe(QDir(folder).filePath(u"vexcd-XXXXXX.tmp"_s));
    return probe.open();
}

} // namespace vex::common
