#include "ui/unattended_start.h"

#include "common/exit_status.h"
#include "platform/standard_output.h"
#include "ui/messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vex::ui {

namespace {

// "/quiet=…" too: the line is refused then, and its usage must not wait in a box either.
bool quietAsked(const QStringList& arguments)
{
    return std::any_of(arguments.begin(), arguments.end(),
        [](const QString& argument) { return common::namesOption(argument, u"quiet"_s); });
}

// The usage goes where someone can read it without anyone having to answer: the standard
// output when the program was given one (a console, a deployment tool), else a box when a
// person sits at the screen. An unattended run never shows the box.
int showUsage(const QString& text, bool quiet, bool standardOutput)
{
    const bool written
        = standardOutput && platform::writeStandardOutput((text + u'\n').toStdString());
    if (!written && !quiet && displayPresent() && qobject_cast<QApplication*>(qApp))
        showMessage(MessageIcon::Information, text);
    return exitCode(ExitStatus::BadCommandLine);
}

} // namespace

bool displayPresent()
{
#ifdef Q_OS_WIN
    return true;
#else
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    if (platformName.startsWith("offscreen") || platformName.startsWith("minimal"))
        return false;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
#endif
}

std::optional<int> startUnattended(int argc, char** argv, const UnattendedProgram& program)
{
    // Asked before anything opens a file, which would take a closed output's number.
    const bool standardOutput = platform::hasStandardOutput();
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    raw = common::withoutQtOptions(raw);
    if (raw.isEmpty())
        return std::nullopt;
    if (program.wordsOpenWindow && std::none_of(raw.begin(), raw.end(), common::isOption))
        return std::nullopt;

    const bool quiet = quietAsked(raw);
    std::unique_ptr<QCoreApplication> application;
    if (quiet || !displayPresent())
        application = std::make_unique<QCoreApplication>(argc, argv);
    else
        application = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(program.name);
    if (qobject_cast<QGuiApplication*>(application.get()))
        QGuiApplication::setApplicationDisplayName(program.title);

    QList<common::Option> options = program.options;
    options << common::Option { u"quiet"_s, false } << common::Option { u"log"_s, true };
    // The application's own reading keeps every character of a path on Windows.
    const common::ParsedCommandLine line = common::parseCommandLine(
        common::withoutQtOptions(QCoreApplication::arguments().mid(1)), options, program.words);

    if (line.help || !line.error.isEmpty() || !line.has(u"quiet"_s)) {
        QString text = program.usage;
        if (!line.error.isEmpty())
            text = line.error + u"\n\n"_s + text;
        else if (!line.help)
            text = u"L'option /quiet manque.\n\n"_s + text;
        if (quiet) {
            common::RunLog log(
                line.has(u"log"_s) ? line.value(u"log"_s) : program.defaultLog(), program.name);
            log.write(line.error.isEmpty() ? u"Ligne de commande : usage demandé."_s
                                           : u"Ligne de commande refusée : "_s + line.error);
        }
        return showUsage(text, quiet, standardOutput);
    }

    common::RunLog log(
        line.has(u"log"_s) ? line.value(u"log"_s) : program.defaultLog(), program.name);
    if (!log.writable() && standardOutput)
        platform::writeStandardOutput((u"Le journal "_s + QDir::toNativeSeparators(log.path())
            + u" ne peut pas être écrit : l'installation continue sans journal.\n"_s)
                                          .toStdString());
    log.write(u"Démarrage sans fenêtre : "_s + QCoreApplication::arguments().mid(1).join(u' '));
    const int status = program.run(line, log);
    log.write(u"Fin, code de sortie "_s + QString::number(status) + u'.');
    return status;
}

} // namespace vex::ui
