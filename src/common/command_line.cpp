#include "common/command_line.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vex::common {

bool isOption(const QString& argument)
{
    return argument.size() > 1 && (argument.startsWith(u'/') || argument.startsWith(u'-'));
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
        const QString name = (equals < 0 ? body : body.left(equals)).toLower();
        const auto known = std::find_if(options.begin(), options.end(),
            [&name](const Option& option) { return option.name == name; });
        if (known == options.end()) {
            refuse(u"Option inconnue : « "_s + argument + u" »."_s);
            continue;
        }
        if (known->takesValue && (equals < 0 || equals == body.size() - 1)) {
            refuse(u"L'option « /"_s + name + u" » attend une valeur : /"_s + name + u"=..."_s);
            continue;
        }
        if (!known->takesValue && equals >= 0) {
            refuse(u"L'option « /"_s + name + u" » ne prend pas de valeur."_s);
            continue;
        }
        if (line.options.contains(name)) {
            refuse(u"L'option « /"_s + name + u" » est donnée deux fois."_s);
            continue;
        }
        line.options.insert(name, known->takesValue ? body.mid(equals + 1) : QString());
    }
    return line;
}

} // namespace vex::common
