/*
 * Finds the address of the terms document. It tries vexinstall.ini beside the program, then
 * commun/vexinstall.ini, and falls back to the built-in default when neither file gives a value.
 */
#include "install/wizard/ui/conditions_generales.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace vex::install {

QString AdresseConditionsGenerales(const QString& repertoireProgramme)
{
    const QDir dossier(repertoireProgramme);
    for (const QString& relatif : { u"vexinstall.ini"_s, u"commun/vexinstall.ini"_s }) {
        const QString fichier = dossier.filePath(relatif);
        if (!QFileInfo::exists(fichier))
            continue;
        const QSettings reglages(fichier, QSettings::IniFormat);
        // A blank or whitespace-only value counts as absent and moves on to the next file.
        const QString adresse = reglages.value(u"pages/terms_document"_s).toString().trimmed();
        if (!adresse.isEmpty())
            return adresse;
    }
    return QString::fromUtf16(kAdresseConditionsParDefaut);
}

} // namespace vex::install
