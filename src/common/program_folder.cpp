#include "common/program_folder.h"

#include "common/folder_walk.h"

namespace vex::common {

QString programFolder(platform::Platform& platform)
{
    QString folder = fromPath(platform.programFolder());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace vex::common
