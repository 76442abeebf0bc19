#include "install/quiet/details_file.h"

#include "install/wizard/ui/saisie_coordonnees.h"

#include <QDir>
#include <QFile>

#include <SimpleIni.h>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

struct Champ {
    const char* libelle; // UTF-8
    QString TCoordEtablissement::*champ;
};

const Champ kChamps[] = {
    { "Nom de l'établissement", &TCoordEtablissement::Nom },
    { "Adresse de l'établissement", &TCoordEtablissement::Adresse },
    { "Code Postal", &TCoordEtablissement::CodePostal },
    { "Ville", &TCoordEtablissement::Ville },
    { "N° d'établissement RNE", &TCoordEtablissement::RNE },
    { "Téléphone", &TCoordEtablissement::Telephone },
    { "Fax", &TCoordEtablissement::Fax },
    { "e-mail", &TCoordEtablissement::Mail },
};

} // namespace

LectureCoordonnees lireFichierCoordonnees(const QString& fichier)
{
    LectureCoordonnees lecture;
    QFile file(fichier);
    if (!file.open(QIODevice::ReadOnly)) {
        lecture.refus = u"Le fichier des coordonnées « "_s + QDir::toNativeSeparators(fichier)
            + u" » ne peut pas être lu ("_s + file.errorString() + u")."_s;
        return lecture;
    }
    const QByteArray octets = file.readAll();
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (ini.LoadData(octets.constData(), static_cast<size_t>(octets.size())) < 0) {
        lecture.refus = u"Le fichier des coordonnées « "_s + QDir::toNativeSeparators(fichier)
            + u" » n'est pas un fichier INI lisible."_s;
        return lecture;
    }
    TCoordEtablissement coord;
    for (const Champ& champ : kChamps) {
        const char* valeur = ini.GetValue(kSectionCoordonnees, champ.libelle, "");
        coord.*champ.champ = QString::fromUtf8(valeur);
    }
    if (!ChampsObligatoiresValides(coord.Nom, coord.Adresse, coord.CodePostal, coord.Ville)) {
        lecture.refus = textes::SaisieIncomplete;
        return lecture;
    }
    // The registry keeps the details scrambled, and some characters would come back altered.
    for (const Champ& champ : kChamps) {
        if (PremierCaractereNonConservable(coord.*champ.champ) >= 0) {
            lecture.refus = textes::CaractereRefuse.arg(QString::fromUtf8(champ.libelle));
            return lecture;
        }
    }
    lecture.coordonnees = coord;
    return lecture;
}

} // namespace vex::install
