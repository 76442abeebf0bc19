#include "common/program_folder.h"

#include "common/folder_walk.h"

#include <QDir>

namespace vex::common {

QString programFolder(platform::Platform& platform)
{
    // Windows separates with "\": the programs join names to it with "/".
    QString folder = QDir::fromNativeSeparators(fromPath(platform.programFolder()));
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace vex::common
