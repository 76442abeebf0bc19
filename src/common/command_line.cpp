/*
 * Reads the programs' command lines. `withoutQtOptions` first drops the arguments that Qt's
 * application classes use. `parseCommandLine` then sorts the rest into one allowed word, the known
 * options with their values, and `/?` for help. It records the first error only, and keeps going
 * after it.
 */
#include "common/command_line.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vex::common {

// A lone "-" or "/" is not an option, so it is read as a word.
bool isOption(const QString& argument)
{
    return argument.size() > 1 && (argument.startsWith(u'/') || argument.startsWith(u'-'));
}

bool namesOption(const QString& argument, const QString& name)
{
    if (!isOption(argument))
        return false;
    const QString body = argument.mid(1);
    const qsizetype equals = body.indexOf(u'=');
    // Case-insensitive, and any "=value" is ignored: "/LOG=x" names "log".
    return (equals < 0 ? body : body.left(equals)).compare(name, Qt::CaseInsensitive) == 0;
}

QStringList withoutQtOptions(const QStringList& arguments)
{
    // The options of QGuiApplication and QApplication; those of the first list take a value,
    // after "=" or as the next argument.
    static const QStringList withValue { u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s,
        u"plugin"_s, u"qwindowgeometry"_s, u"qwindowicon"_s, u"qwindowtitle"_s, u"session"_s,
        u"display"_s, u"geometry"_s, u"style"_s, u"stylesheet"_s, u"name"_s, u"title"_s,
        u"visual"_s, u"ncols"_s, u"cmap"_s, u"im"_s, u"inputstyle"_s, u"fontengine"_s };
    static const QStringList flags { u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s,
        u"sync"_s, u"testability"_s, u"qmljsdebugger"_s };
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Qt's options are written with "-" (or "--"), never "/", and case counts.
        if (!argument.startsWith(u'-') || argument.size() < 2) {
            kept << argument;
            continue;
        }
        QString body = argument.mid(argument.startsWith(u"--"_s) ? 2 : 1);
        const qsizetype equals = body.indexOf(u'=');
        const QString name = equals < 0 ? body : body.left(equals);
        // "-style=fusion" drops that argument alone, while "-style fusion" drops the argument and
        // the one after it.
        if (withValue.contains(name)) {
            if (equals < 0)
                ++i; // the value follows
            continue;
        }
        // Arguments starting with "-" that Qt does not know stay for `parseCommandLine`.
        if (!flags.contains(name))
            kept << argument;
    }
    return kept;
}

ParsedCommandLine parseCommandLine(
    const QStringList& arguments, const QList<Option>& options, const QStringList& words)
{
    ParsedCommandLine line;
    auto refuse = [&line](const QString& text) {
        if (line.error.isEmpty())
            line.error = text;
    };
    for (const QString& argument : arguments) {
        if (!isOption(argument)) {
            const QString word = argument.toLower();
            // At most one allowed word is kept, so a second one is refused even when it is
            // allowed.
            if (words.contains(word) && line.words.isEmpty())
                line.words << word;
            else
                refuse(u"Paramètre inattendu : « "_s + argument + u" »."_s);
            continue;
        }
        const QString body = argument.mid(1);
        if (body == u"?"_s) {
            line.help = true;
            continue;
        }
        const qsizetype equals = body.indexOf(u'=');
        // The name is lowered and then compared exactly, so `Option` names must be written in
        // lower case to match.
        const QString name = (equals < 0 ? body : body.left(equals)).toLower();
        const auto known = std::find_if(options.begin(), options.end(),
            [&name](const Option& option) { return option.name == name; });
        if (known == options.end()) {
            refuse(u"Option inconnue : « "_s + argument + u" »."_s);
            continue;
        }
        // "/x=" with nothing after "=" counts as a missing value.
        if (known->takesValue && (equals < 0 || equals == body.size() - 1)) {
            refuse(u"L'option « /"_s + name + u" » attend une valeur : /"_s + name + u"=..."_s);
            continue;
        }
        if (!known->takesValue && equals >= 0) {
            refuse(u"L'option « /"_s + name + u" » ne prend pas de valeur."_s);
            continue;
        }
        // A repeat is refused whatever its case, since both names have been lowered.
        if (line.options.contains(name)) {
            refuse(u"L'option « /"_s + name + u" » est donnée deux fois."_s);
            continue;
        }
        // The value keeps its own case and any further "=" in it.
        line.options.insert(name, known->takesValue ? body.mid(equals + 1) : QString());
    }
    return line;
}

} // namespace vex::common
