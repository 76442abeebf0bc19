#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace vex::ui {

QTranslator* loadFrenchTranslations(QCoreApplication& application)
{
    const QLocale french(QLocale::French, QLocale::France);
    // The Windows programs carry them inside (":/translations"), having no Qt beside them.
    const QString folders[]
        = { u":/translations"_s, QCoreApplication::applicationDirPath() + u"/translations"_s,
              QLibraryInfo::path(QLibraryInfo::TranslationsPath) };
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&application);
        // "qt_fr" gathers the modules' files (qtbase_fr and the others).
        if (translator->load(french, u"qt"_s, u"_"_s, folder)
            && QCoreApplication::installTranslator(translator))
            return translator;
        delete translator;
    }
    return nullptr;
}

} // namespace vex::ui
