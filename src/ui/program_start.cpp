#include "ui/program_start.h"

#include "platform/platform.h"
#include "ui/program_window.h"
#include "ui/translations.h"

#include <QApplication>

namespace vex::ui {

namespace {

// A static Qt has its plugins inside the program; any folder it would search for more (the
// program's own, one named by QT_PLUGIN_PATH or a qt.conf) is one where someone could put a
// DLL. Called before the application object, whose constructor loads the platform plugin, and
// again once it exists.
void searchNoPluginFolder()
{
#if defined(Q_OS_WIN) && defined(QT_STATIC)
    if (QCoreApplication::instance() == nullptr) {
        // The application object adds the program's folder to the list, then takes away again
        // only what was taken away before it existed: the folder must be in the list emptied
        // here, and QT_PLUGIN_PATH is how it gets there.
        const bool named = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
        const QByteArray paths = qgetenv("QT_PLUGIN_PATH");
        const QString folder
            = QString::fromStdWString(platform::current().programFolder().wstring());
        qputenv("QT_PLUGIN_PATH", paths + ';' + folder.toLocal8Bit());
        QCoreApplication::setLibraryPaths({});
        if (named)
            qputenv("QT_PLUGIN_PATH", paths);
        else
            qunsetenv("QT_PLUGIN_PATH");
        return;
    }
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
