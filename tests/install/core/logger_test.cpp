// The log "log.conf": real files in the test's root.
#include "install/core/Erreurs.h"
#include "install/core/ULogger.h"
#include "test_environment.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Qt::StringLiterals;
using vex::install::TLogger;
namespace fs = std::filesystem;

namespace {

// Uses the native narrow string, which is how every test here passes the log's file name to
// TLogger.
QString chemin(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// A placeholder instead of an empty array makes a missing file fail the comparisons rather than
// match an empty expectation.
QByteArray contenu(const fs::path& path)
{
    QFile file(chemin(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A logger whose clock stands still.
class LoggerFige final : public TLogger {
public:
    LoggerFige(const QString& file, QDateTime moment)
        : TLogger(file)
        , moment_(std::move(moment))
    { }

protected:
    // Fixing the clock fixes every time stamp, so whole log lines can be compared byte for byte.
    QDateTime Maintenant() const override { return moment_; }

private:
    QDateTime moment_;
};

// The process locale for one test.
class LocaleScope {
public:
    // saved_ is built before the body runs, so it holds the previous default locale, which the
    // destructor puts back.
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// Two fixed instants: an evening time, and midnight exactly, which must still print as a full
// time.
const QDateTime kSoir(QDate(2026, 12, 11), QTime(19, 5, 31));
const QDateTime kMinuit(QDate(2026, 12, 11), QTime(0, 0, 0));

} // namespace

TEST(TLogger, TimeStampIsShortDateAndLongTimeMidnightIncluded)
{
    // The stamp follows the default locale, with a short date and a long time. French gives a
    // four-digit year with slashes; German gives a two-digit year with dots.
    const struct {
        QLocale locale;
        QDateTime moment;
        QString expected;
    } cases[] = {
        { QLocale(QLocale::French, QLocale::France), kSoir, u"11/12/2026 19:05:31"_s },
        { QLocale(QLocale::French, QLocale::France), kMinuit, u"11/12/2026 00:00:00"_s },
        { QLocale(QLocale::German, QLocale::Germany), kMinuit, u"11.12.26 00:00:00"_s },
    };
    for (const auto& c : cases) {
        LocaleScope scope(c.locale);
        EXPECT_EQ(TLogger::Horodatage(c.moment), c.expected) << c.locale.name().toStdString();
    }
    // In a 12-hour locale midnight reads as twelve o'clock with AM, and the check on the end shows
    // that no time-zone name follows the long time.
    LocaleScope us(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString midnight = TLogger::Horodatage(kMinuit);
    EXPECT_TRUE(midnight.startsWith(u"12/11/26 12:00:00"_s)) << midnight.toStdString();
    EXPECT_TRUE(midnight.endsWith(u"AM"_s)) << midnight.toStdString(); // no time zone after it
}

TEST(TLogger, WritesOneLinePerEntryAfterWhatWasThere)
{
    LocaleScope scope(QLocale(QLocale::French, QLocale::France));
    const fs::path file = vex::test::makeFolder("media") / "log.conf";
    // Written in binary so the existing line keeps its CRLF exactly.
    std::ofstream(file, std::ios::binary) << "ancienne ligne\r\n";

    LoggerFige logger(chemin(file), kSoir);
    logger.AjouterEntree(u"InitialiseLogger"_s, u"Démarrage de install.exe dans D:\\setup\\"_s);
    logger.AjouterEntree(QString(), u"sans contexte"_s);

    // Entries are appended after the existing content, each in UTF-8 and ending in CRLF. A context
    // appears in brackets; an empty context puts the message straight after the stamp.
    EXPECT_EQ(contenu(file),
        QByteArray("ancienne ligne\r\n"
                   "11/12/2026 19:05:31 [InitialiseLogger] D\xC3\xA9marrage de install.exe dans "
                   "D:\\setup\\\r\n"
                   "11/12/2026 19:05:31 sans contexte\r\n"));
}

TEST(TLogger, CreatesOneMissingFolderLevelAndAnEmptyFile)
{
    // Only the last folder level is missing here, and the constructor creates it.
    const fs::path file = vex::test::root() / "nouveau" / "log.conf";
    TLogger logger(chemin(file));
    EXPECT_EQ(logger.logFileName(), chemin(file));
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 0U);
}

TEST(TLogger, RaisesWhenTheFolderCannotBeMade)
{
    std::ofstream(vex::test::root() / "fichier") << "x";
    // The constructor creates at most one missing level, and a file standing where the parent
    // folder should be also fails.
    const fs::path cases[] = {
        vex::test::root() / "a" / "b" / "log.conf", // two levels missing
        vex::test::root() / "fichier" / "log.conf", // parent is a file
    };
    for (const fs::path& file : cases) {
        EXPECT_THROW(TLogger logger(chemin(file)), vex::install::EInOutError) << file;
        // A failed construction leaves no folder behind.
        EXPECT_FALSE(fs::exists(file.parent_path()) && fs::is_directory(file.parent_path()));
    }
}

TEST(TLogger, RaisesWhenTheFileCannotBeOpened)
{
    const fs::path file = vex::test::makeFolder("media") / "log.conf";
    fs::create_directory(file); // a folder stands where the file should
    EXPECT_THROW(TLogger logger(chemin(file)), vex::install::EInOutError);
}

TEST(TLogger, NeverBringsBackADeletedFileAndNeverRaises)
{
    const fs::path file = vex::test::makeFolder("media") / "log.conf";
    TLogger logger(chemin(file));
    // Once the logger exists, an entry never recreates a deleted file, and a folder in its place
    // makes writing fail without raising.
    fs::remove(file);
    logger.AjouterEntree(u"Ctx"_s, u"perdue"_s);
    EXPECT_FALSE(fs::exists(file));

    fs::create_directory(file);
    EXPECT_NO_THROW(logger.AjouterEntree(u"Ctx"_s, u"perdue"_s));
    EXPECT_TRUE(fs::is_directory(file));
}

TEST(TLogger, ResetLogLeavesOneLine)
{
    LocaleScope scope(QLocale(QLocale::French, QLocale::France));
    const fs::path file = vex::test::makeFolder("media") / "log.conf";
    LoggerFige logger(chemin(file), kMinuit);
    logger.AjouterEntree(u"A"_s, u"b"_s);

    // ResetLog truncates the file to one line; with no context that line is a single space before
    // the CRLF.
    logger.ResetLog(QString());
    EXPECT_EQ(contenu(file), QByteArray(" \r\n"));
    logger.ResetLog(u"Test"_s);
    // With a context, the line holds the bracketed context, the reset text and the stamp.
    EXPECT_EQ(contenu(file),
        QByteArray("[Test] Remise \xC3\xA0 z\xC3\xA9ro du log 11/12/2026 00:00:00\r\n"));

    fs::remove(file);
    // Like an entry, a reset never recreates a deleted file.
    logger.ResetLog(u"Test"_s);
    EXPECT_FALSE(fs::exists(file));
}

TEST(TLogger, ProcessLoggerIsOptional)
{
    // With no process logger, Journaliser drops the entry without raising.
    vex::install::SetLogger(nullptr);
    EXPECT_NO_THROW(vex::install::Journaliser(u"A"_s, u"perdue"_s));

    const fs::path file = vex::test::makeFolder("media") / "log.conf";
    vex::install::SetLogger(std::make_unique<TLogger>(chemin(file)));
    vex::install::Journaliser(u"A"_s, u"gardée"_s);
    // The process logger is cleared before reading, so no logger is left for later tests.
    vex::install::SetLogger(nullptr);
    EXPECT_TRUE(contenu(file).endsWith(" [A] gard\xC3\xA9"
                                       "e\r\n"))
        << contenu(file).toStdString();
}
