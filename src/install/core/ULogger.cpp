/*
 * Writes the installer's log file through one process-wide TLogger set by SetLogger. The
 * constructor makes sure the folder and file exist. Each entry then reopens the file for
 * appending, writes one ANSI-encoded CR LF line stamped by Horodatage, and closes it. Maintenant
 * and AjouterEntree are virtual, so a subclass can fix the time or capture entries.
 */
#include "install/core/ULogger.h"

#include "common/ansi_text.h"
#include "install/core/Erreurs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

// Owns the process logger; Logger hands out a raw pointer that stays valid until the next
// SetLogger.
std::unique_ptr<TLogger> g_logger;

QString ligne(const QString& texte)
{
    return texte + u"\r\n"_s;
}

// The locale's long time format without its time-zone field: the regional long time of the
// system holds hours, minutes and seconds only.
QString formatHeureLongue(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString resultat;
    bool citation = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            citation = !citation;
        // Outside quotes, a run of 't' is dropped together with the blanks before it, so "HH:mm:ss
        // t" gives "HH:mm:ss"; quoted text is copied as it stands.
        if (citation || c != u't') {
            resultat += c;
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == u't')
            ++i;
        while (!resultat.isEmpty() && resultat.back().isSpace())
            resultat.chop(1);
    }
    return resultat.trimmed();
}

} // namespace

TLogger::TLogger(const QString& parlogFileName)
{
    const QFileInfo info(parlogFileName);
    const QString dossier = info.absolutePath();
    // Only the last level is created; the isDir check after a failed mkdir accepts a folder made
    // meanwhile by another process.
    if (!QFileInfo::exists(dossier) && !QDir().mkdir(dossier) && !QFileInfo(dossier).isDir())
        throw EInOutError(u"Impossible de créer le dossier "_s + QDir::toNativeSeparators(dossier));
    // Catches a path that exists but is not a folder.
    if (!QFileInfo(dossier).isDir())
        throw EInOutError(
            u"Le dossier "_s + QDir::toNativeSeparators(dossier) + u" n'existe pas"_s);
    FLogFileName = parlogFileName;
    QFile fichier(FLogFileName);
    // Opening for appending creates a missing file without touching an existing one's content; it
    // closes when the constructor ends.
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(u"Impossible d'ouvrir le fichier "_s
            + QDir::toNativeSeparators(FLogFileName) + u" : "_s + fichier.errorString());
}

QString TLogger::Horodatage(const QDateTime& moment)
{
    // The default locale, so the stamp follows the user's regional formats.
    const QLocale locale;
    return locale.toString(moment.date(), QLocale::ShortFormat) + u' '
        + locale.toString(moment.time(), formatHeureLongue(locale));
}

QDateTime TLogger::Maintenant() const
{
    return QDateTime::currentDateTime();
}

void TLogger::AjouterEntree(const QString& contexte, const QString& messageEntree) noexcept
{
    try {
        // ExistingOnly: an entry never brings back a log that someone deleted.
        QFile fichier(FLogFileName);
        if (FLogFileName.isEmpty()
            || !fichier.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
            return;
        QString texte = Horodatage(Maintenant()) + u' ';
        if (!contexte.isEmpty())
            texte += u'[' + contexte + u"] "_s;
        texte += messageEntree;
        // Swallowing every exception below is what keeps the noexcept promise.
        fichier.write(common::encodeAnsi(ligne(texte)));
        fichier.flush();
    } catch (...) { }
}

void TLogger::ResetLog(const QString& contexte)
{
    QFile fichier(FLogFileName);
    // A missing file stays missing: a reset never creates the log.
    if (FLogFileName.isEmpty() || !fichier.exists())
        return;
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly))
        throw EInOutError(u"Impossible d'ouvrir le fichier "_s
            + QDir::toNativeSeparators(FLogFileName) + u" : "_s + fichier.errorString());
    // Without a context, the file is left holding a single blank line.
    const QString texte = contexte.isEmpty()
        ? u" "_s
        : u'[' + contexte + u"] Remise à zéro du log "_s + Horodatage(Maintenant());
    const QByteArray octets = common::encodeAnsi(ligne(texte));
    if (fichier.write(octets) != octets.size() || !fichier.flush())
        throw EInOutError(u"Impossible d'écrire dans le fichier "_s
            + QDir::toNativeSeparators(FLogFileName) + u" : "_s + fichier.errorString());
}

TLogger* Logger()
{
    return g_logger.get();
}

void SetLogger(std::unique_ptr<TLogger> logger)
{
    g_logger = std::move(logger);
}

void Journaliser(const QString& contexte, const QString& messageEntree) noexcept
{
    // Without a logger the entry is simply dropped.
    if (TLogger* logger = Logger())
        logger->AjouterEntree(contexte, messageEntree);
}

} // namespace vex::install
