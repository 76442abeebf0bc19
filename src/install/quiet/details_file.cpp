/*
 * Turns a details file into establishment details, or into a single French refusal text. The bytes
 * are decoded to text, re-encoded as UTF-8 for SimpleIni, and the keys of the section are matched
 * to the field table. The checks run in a fixed order: unreadable file, missing section, unknown
 * labels, missing mandatory labels, blank mandatory values, then characters that cannot be stored.
 * The first failing check ends the read.
 */
#include "install/quiet/details_file.h"

#include "install/core/details_labels.h"
#include "install/wizard/ui/saisie_coordonnees.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <SimpleIni.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

// The file as text: UTF-8, or UTF-16 or UTF-8 with a byte-order mark (what Notepad and
// PowerShell write by default).
std::optional<QString> texte(const QByteArray& octets)
{
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(octets);
    // Without a byte-order mark the bytes are taken as UTF-8; any decoding error rejects the whole
    // file.
    QStringDecoder decodeur(bom.value_or(QStringConverter::Utf8));
    QString lu = decodeur.decode(octets);
    if (decodeur.hasError())
        return std::nullopt;
    // A mark left in the text would stand before the first section header.
    if (lu.startsWith(QChar::ByteOrderMark))
        lu.remove(0, 1);
    return lu;
}

// A label as typed: a word processor may have turned the apostrophe into a typographic one.
QString libelleNormal(QString libelle)
{
    // For example, the label "d’x  y " becomes "d'x y".
    return libelle.replace(u'\u2019', u'\'').simplified();
}

QString nomFichier(const QString& fichier)
{
    return u"Le fichier des coordonnées « "_s + QDir::toNativeSeparators(fichier) + u" »"_s;
}

} // namespace

LectureCoordonnees lireFichierCoordonnees(const QString& fichier)
{
    LectureCoordonnees lecture;
    QFile file(fichier);
    if (!file.open(QIODevice::ReadOnly)) {
        lecture.refus
            = nomFichier(fichier) + u" ne peut pas être lu ("_s + file.errorString() + u")."_s;
        return lecture;
    }
    const std::optional<QString> contenu = texte(file.readAll());
    const QByteArray utf8 = contenu ? contenu->toUtf8() : QByteArray();
    CSimpleIniA ini;
    ini.SetUnicode(true);
    // SetUnicode makes SimpleIni treat the data as UTF-8. A file that failed to decode never
    // reaches LoadData, because of the short-circuit.
    if (!contenu || ini.LoadData(utf8.constData(), static_cast<size_t>(utf8.size())) < 0) {
        lecture.refus = nomFichier(fichier) + u" n'est pas un fichier INI lisible."_s;
        return lecture;
    }
    // A negative size means the section is absent. An empty section passes here and is judged by
    // the label checks below.
    if (ini.GetSectionSize(kSectionCoordonnees) < 0) {
        lecture.refus = nomFichier(fichier) + u" n'a pas de section ["_s
            + QString::fromLatin1(kSectionCoordonnees) + u"]."_s;
        return lecture;
    }

    // Each label of the file matched to the table, without regard to case or apostrophes.
    QHash<QString, QString> valeurs;
    QStringList inconnus;
    CSimpleIniA::TNamesDepend cles;
    ini.GetAllKeys(kSectionCoordonnees, cles);
    for (const CSimpleIniA::Entry& cle : cles) {
        const QString libelle = libelleNormal(QString::fromUtf8(cle.pItem));
        const auto connu = std::find_if(kChampsCoordonnees.begin(), kChampsCoordonnees.end(),
            [&](const ChampCoordonnees& champ) {
                // The match ignores case once the label is normalised, so "D’x" in the file
                // matches "d'x" in the table. Two file labels that reach the same field keep only
                // one value, because the hash insert replaces.
                return libelle.compare(QString::fromUtf16(champ.libelle), Qt::CaseInsensitive) == 0;
            });
        if (connu == kChampsCoordonnees.end()) {
            // Keeps the raw label, so the refusal quotes what the user typed.
            inconnus << QString::fromUtf8(cle.pItem);
            continue;
        }
        valeurs.insert(QString::fromUtf16(connu->libelle),
            QString::fromUtf8(ini.GetValue(kSectionCoordonnees, cle.pItem, "")));
    }
    // A misspelt label would lose its value without a word.
    if (!inconnus.isEmpty()) {
        lecture.refus = nomFichier(fichier) + u" contient un libellé inconnu : « "_s
            + inconnus.join(u" », « "_s)
            + u" ». Les libellés attendus sont ceux de la page "
              "des coordonnées de l'assistant."_s;
        return lecture;
    }
    QStringList manquants;
    TCoordEtablissement coord;
    for (const ChampCoordonnees& champ : kChampsCoordonnees) {
        const QString libelle = QString::fromUtf16(champ.libelle);
        if (!valeurs.contains(libelle) && champ.obligatoire)
            manquants << libelle;
        // Absent fields get an empty string.
        coord.*champ.valeur = valeurs.value(libelle);
    }
    if (!manquants.isEmpty()) {
        lecture.refus = nomFichier(fichier) + u" ne contient pas le libellé obligatoire « "_s
            + manquants.join(u" », « "_s) + u" » dans la section ["_s
            + QString::fromLatin1(kSectionCoordonnees) + u"]."_s;
        return lecture;
    }
    // A label that is present but blank passes the missing-label check and is caught here.
    if (!ChampsObligatoiresValides(coord.Nom, coord.Adresse, coord.CodePostal, coord.Ville)) {
        lecture.refus = textes::SaisieIncomplete;
        return lecture;
    }
    // The registry keeps the details scrambled, and some characters would come back altered.
    for (const ChampCoordonnees& champ : kChampsCoordonnees) {
        // A negative result means no such character. Only the first offending field is named.
        if (PremierCaractereNonConservable(coord.*champ.valeur) >= 0) {
            lecture.refus = textes::CaractereRefuse.arg(QString::fromUtf16(champ.libelle));
            return lecture;
        }
    }
    // coordonnees is set only here, so refus is empty exactly when coordonnees holds a value.
    lecture.coordonnees = coord;
    return lecture;
}

} // namespace vex::install
