#include "install/wizard/ui/saisie_coordonnees.h"

namespace vex::install {

bool ChampsObligatoiresValides(
    const QString& nom, const QString& adresse, const QString& codePostal, const QString& ville)
{
    if (nom.size() < 10)
        return false;
    // An ordinal comparison with "0": the field is not empty and does not start below it.
    for (const QString* champ : { &nom, &adresse, &codePostal, &ville }) {
        if (champ->isEmpty() || champ->front().unicode() < u'0')
            return false;
    }
    return true;
}

bool CaractereNonConservable(QChar c)
{
    return c.unicode() < 32 || c.unicode() == 126 || c.unicode() == 127;
}

qsizetype PremierCaractereNonConservable(const QString& texte)
{
    for (qsizetype i = 0; i < texte.size(); ++i) {
        if (CaractereNonConservable(texte[i]))
            return i;
    }
    return -1;
}

} // namespace vex::install
