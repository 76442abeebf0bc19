#include "ui/program_start.h"

#include "ui/program_window.h"
#include "ui/translations.h"

#include <QApplication>

namespace vex::ui {

namespace {

// A static Qt has its plugins inside the program; any folder it would search for more (the
// program's own, one named by a qt.conf) is one where someone could put a DLL. Before the
// application object, whose constructor loads the platform plugin, and again once it has
// computed its own list.
void searchNoPluginFolder()
{
#if defined(Q_OS_WIN) && defined(QT_STATIC)
    QCoreApplication::setLibraryPaths({});
#endif
}

} // namespace

int runProgram(
    int argc, char** argv, const UnattendedProgram& program, const std::function<int()>& windows)
{
    searchNoPluginFolder();
    if (std::optional<int> status = startUnattended(argc, argv, program))
        return *status;
    QApplication application(argc, argv);
    searchNoPluginFolder();
    endOnlyByDecision();
    loadFrenchTranslations(application);
    return windows();
}

} // namespace vex::ui
