// The FTP attempt against the local vendor test server (explicit TLS on loopback).
#include "vexinstall/ftp_download.h"
#include "vexinstall/package_file.h"
#include "vexinstall_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::VendorServer;
using vex::test::vendorServer;

namespace {

// A page that keeps what it was shown.
struct RecordingPage : PageProgress {
    // Start at 100 and 0, so a test can tell whether the download ever set them.
    std::int64_t max = 100;
    std::int64_t pos = 0;
    // Every text in order of arrival; tests read the last two.
    QStringList texts;
    void maximum(std::int64_t value) override { max = value; }
    void position(std::int64_t value) override { pos = value; }
    void texte(const QString& text) override { texts << text; }
};

// The default locale's short date format, the form lireDateCourte reads back. The announced dates
// of the not-yet cases are written this way.
QString shortDate(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

TEST(FtpProgress, TextInKilobytes)
{
    // Bytes are truncated to whole kilobytes: 3,500,000 / 1024 ≈ 3417.97 gives 3417, and 1023
    // bytes give 0. The total is passed already in kilobytes. 5,000,000,000 bytes, beyond 32 bits,
    // give 4882812.
    EXPECT_EQ(
        texteProgressionFtp(3'500'000, 9765), u"Téléchargement en cours - 3417 ko / 9765 ko"_s);
    EXPECT_EQ(texteProgressionFtp(1023, 2), u"Téléchargement en cours - 0 ko / 2 ko"_s);
    EXPECT_EQ(texteProgressionFtp(5'000'000'000, 4'882'812),
        u"Téléchargement en cours - 4882812 ko / 4882812 ko"_s);
}

TEST(FtpProgress, ShortDatesOfThisCentury)
{
    const QDate date(2023, 6, 15);
    EXPECT_EQ(lireDateCourte(shortDate(date)), date);
    // Text that is not a date, and an empty string, both give an invalid QDate.
    EXPECT_FALSE(lireDateCourte(u"bientôt"_s).isValid());
    EXPECT_FALSE(lireDateCourte({}).isValid());
}

// Asks for instchr14.exe into the product folder, with the date check on. Each fetch leaves its
// results in message, Taille and the recording page.
class FtpDownload : public vex::test::ServerTest {
protected:
    const std::string package = "instchr14.exe";

    void SetUp() override
    {
        ServerTest::SetUp();
        folder = productFolder();
        demande.fichier = QString::fromStdString(package);
        demande.fichierLocal = folder + demande.fichier;
        demande.avecDate = true;
    }

    // One overload lets a test alter the settings, as the unreachable-port case does. The other
    // uses the server's own settings.
    int fetch(const Settings& settings)
    {
        return TelechargerFTP(settings, demande, message, Taille, window, page);
    }
    int fetch() { return fetch(serverSettings()); }

    bool atPackageName() const { return QFileInfo::exists(demande.fichierLocal); }
    // Where an unfinished transfer keeps its bytes, next to the package's name.
    bool partialLeft() const
    {
        return QFileInfo::exists(PackageFile::partialPathFor(demande.fichierLocal));
    }

    QString folder;
    DemandeFtp demande;
    QString message;
    std::int64_t Taille = 0;
    vex::test::TestWindow window;
    RecordingPage page;
};

TEST_F(FtpDownload, FetchesTheSignedPackage)
{
    std::filesystem::path published = vendorServer().publishOfSize(package, 10'000'000);
    ASSERT_EQ(fetch(), FtpTelecharge) << message.toStdString();
    EXPECT_TRUE(message.isEmpty());
    EXPECT_TRUE(VendorServer::sameContent(published, demande.fichierLocal.toStdString()));
    // Taille is in kilobytes: 10,000,000 / 1024 ≈ 9765.6 gives 9765. The page's maximum and
    // position are in bytes.
    EXPECT_EQ(Taille, 9765);
    EXPECT_EQ(page.max, 10'000'000);
    EXPECT_EQ(page.pos, 10'000'000);
    ASSERT_GE(page.texts.size(), 2);
    // The last progress text is followed by the closing text, so the final count shows the full
    // 9765 ko.
    EXPECT_EQ(
        page.texts.at(page.texts.size() - 2), u"Téléchargement en cours - 9765 ko / 9765 ko"_s);
    EXPECT_EQ(page.texts.last(), u"Téléchargement terminé. Décompression en cours..."_s);
    EXPECT_GT(window.steps, 0);
    EXPECT_FALSE(partialLeft());
    // It can run: the platform refuses a file without the execute permission.
    EXPECT_TRUE(QFileInfo(demande.fichierLocal).isExecutable());
    // One connection and one log-in for the whole transfer.
    EXPECT_EQ(vendorServer().counter("ftp logins"), 1);
    EXPECT_EQ(vendorServer().counter("ftp connections"), 1);
}

TEST_F(FtpDownload, PackageOf2048BytesIsFetched)
{
    vendorServer().publishOfSize(package, 2048);
    EXPECT_EQ(fetch(), FtpTelecharge) << message.toStdString();
    // 2048 / 1024 = 2 kilobytes exactly.
    EXPECT_EQ(Taille, 2);
    EXPECT_EQ(QFileInfo(demande.fichierLocal).size(), 2048);
}

struct NotYetCase {
    const char* name;
    bool avecDate;
    int daysFromToday; // the announced date; 0 with `noDate` means none
    bool noDate;
    // The value TelechargerFTP must return for this row.
    int code;
    const char* sentence; // after "Le fichier n'est pas encore disponible. "; empty: the date's
    // When true, the message is the automatic-download failure, whatever the date.
    bool lateMessage;
};

class FtpNotYet : public FtpDownload, public ::testing::WithParamInterface<NotYetCase> { };

TEST_P(FtpNotYet, SmallPackageIsNotPublishedYet)
{
    const NotYetCase& c = GetParam();
    vendorServer().publishOfSize(package, 100'000);
    vendorServer().setFtpFault("small-file");
    {
        // An empty file at the package's name, which must be gone once the fetch returns.
        QFile old(demande.fichierLocal);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    // Written in the locale's short form, so the download reads it back with lireDateCourte.
    const QString announced = shortDate(QDate::currentDate().addDays(c.daysFromToday));
    demande.strDateVersion = c.noDate ? QString() : announced;
    demande.avecDate = c.avecDate;
    EXPECT_EQ(fetch(), c.code);
    QString expected;
    // The late message comes first, then the date sentence when the row's sentence is empty,
    // otherwise the "not yet" prefix followed by the row's own sentence.
    if (c.lateMessage)
        expected = u"Impossible de télécharger automatiquement le fichier."_s;
    else if (*c.sentence == '\0')
        expected
            = u"Le fichier n'est pas encore disponible. Sortie prévue le "_s + announced + u'.';
    else
        expected = u"Le fichier n'est pas encore disponible. "_s + QString::fromUtf8(c.sentence);
    EXPECT_EQ(message, expected);
    // The same size and page maximum are expected in every row.
    EXPECT_EQ(Taille, 1);
    EXPECT_EQ(page.max, 1500);
    EXPECT_FALSE(atPackageName()); // the old copy went first
    // The package is never retrieved: the decision is made before any RETR.
    EXPECT_EQ(vendorServer().counter("ftp RETR " + package), 0);
}

// A date today, to come, or absent gives code 3. A passed date gives code 4 and the late message.
// Without avecDate, a date to come asks to retry instead of naming the date.
INSTANTIATE_TEST_SUITE_P(Dates, FtpNotYet,
    ::testing::Values(NotYetCase { "FullPackageNamesTheDate", true, 10, false, 3, "", false },
        NotYetCase {
            "UpdateAsksToRetry", false, 10, false, 3, "Merci de réessayer ultérieurement.", false },
        NotYetCase { "NoDate", true, 0, true, 3, "Merci de réessayer ultérieurement.", false },
        NotYetCase { "DueToday", true, 0, false, 3, "", false },
        NotYetCase { "DatePassed", true, -1, false, 4, "", true },
        NotYetCase { "DatePassedForAnUpdate", false, -3, false, 4, "", true }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FtpDownload, RefusedConnectionsGiveCode2)
{
    vendorServer().publishOfSize(package, 100'000);
    // Each fault is checked separately, and the message is cleared between them so the prefix
    // checked is this fault's.
    for (const char* fault : { "wrong-password", "untrusted-cert" }) {
        vendorServer().setFtpFault(fault);
        message.clear();
        EXPECT_EQ(fetch(), FtpConnexionImpossible) << fault;
        EXPECT_TRUE(message.startsWith(u"Connexion FTP impossible : "_s)) << message.toStdString();
        EXPECT_GT(message.size(), 30) << fault; // the error's own text follows
        EXPECT_FALSE(atPackageName());
    }
    // A server that does not listen.
    vendorServer().setFtpFault({});
    // A port from freePort, where nothing listens.
    Settings nowhere = serverSettings();
    nowhere.ftpPort = vex::test::freePort();
    EXPECT_EQ(fetch(nowhere), FtpConnexionImpossible);
    EXPECT_TRUE(message.startsWith(u"Connexion FTP impossible : "_s));
}

// The servers a TLS client must not talk to: code 2, no log-in sent, nothing fetched.
TEST_F(FtpDownload, ServersWithoutAProvenIdentityAreRefused)
{
    vendorServer().publishOfSize(package, 100'000);
    struct Case {
        const char* fault;
        QString reason;
    } cases[] = {
        { "plain-ftp", u"ne propose pas de connexion sécurisée (TLS)"_s },
        { "other-host-cert", u"certificat du serveur a été refusé"_s },
        { "untrusted-cert", u"certificat du serveur a été refusé"_s },
    };
    // Each case starts from a reset server. The single connection is refused before USER is sent,
    // so no log-in happens and no file is left, not even a partial one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        vendorServer().reset();
        vendorServer().setFtpFault(c.fault);
        message.clear();
        EXPECT_EQ(fetch(), FtpConnexionImpossible);
        EXPECT_TRUE(message.startsWith(u"Connexion FTP impossible : "_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_EQ(vendorServer().counter("ftp connections"), 1);
        EXPECT_EQ(vendorServer().counter("ftp USER in clear"), 0);
        EXPECT_EQ(vendorServer().counter("ftp logins"), 0);
        EXPECT_EQ(vendorServer().counter("ftp RETR instchr14.exe"), 0);
        EXPECT_FALSE(atPackageName());
        EXPECT_FALSE(partialLeft());
    }
}

TEST_F(FtpDownload, DroppedRetrievalIsANetworkFailureAndKeepsOnlyThePartialFile)
{
    vendorServer().publishOfSize(package, 3'000'000);
    vendorServer().setFtpFault("drop-retr");
    // Starts at Aucun, so an unchanged value would show the failure was never classified.
    EchecTransfert echec = EchecTransfert::Aucun;
    demande.echec = &echec;
    EXPECT_EQ(fetch(), FtpEchec);
    EXPECT_EQ(echec, EchecTransfert::Reseau);
    EXPECT_EQ(message, u"Téléchargement FTP impossible : le transfert a été interrompu"_s);
    EXPECT_FALSE(atPackageName());
    // The partial file is kept for a later resume, but nothing appears at the package's name.
    EXPECT_TRUE(partialLeft());
}

// School networks: passive mode first (EPSV, then PASV), active mode only when passive finds
// no way through.
struct ModeCase {
    const char* name;
    const char* fault;
    std::vector<const char*> sent; // data-connection commands the server saw
    // Data-connection commands the server must not have seen.
    std::vector<const char*> notSent;
};

class TransferModes : public FtpDownload, public ::testing::WithParamInterface<ModeCase> { };

TEST_P(TransferModes, PassiveFirstActiveAsTheFallback)
{
    const ModeCase& c = GetParam();
    std::filesystem::path published = vendorServer().publishOfSize(package, 3'000'000);
    vendorServer().setFtpFault(c.fault);
    // Every mode must end with the published bytes intact. The server's log is printed if it does
    // not.
    ASSERT_EQ(fetch(), FtpTelecharge) << message.toStdString() << vendorServer().logText();
    EXPECT_TRUE(VendorServer::sameContent(published, demande.fichierLocal.toStdString()));
    for (const char* command : c.sent)
        EXPECT_GE(vendorServer().counter(std::string("ftp ") + command), 1) << command;
    for (const char* command : c.notSent)
        EXPECT_EQ(vendorServer().counter(std::string("ftp ") + command), 0) << command;
}

// With passive mode available only EPSV is used, even when active mode is refused. A refused data
// port in passive mode leads to PASV, never to active mode. Only with no-passive do EPSV, PASV and
// then EPRT all appear.
INSTANTIATE_TEST_SUITE_P(Table, TransferModes,
    ::testing::Values(ModeCase { "Passive", "", { "EPSV" }, { "PASV", "EPRT", "PORT" } },
        // Active mode refused by the server, or by a firewall in front of the workstation.
        ModeCase { "ActiveRefused", "no-active", { "EPSV" }, { "PASV", "EPRT", "PORT" } },
        ModeCase { "ActiveDataPortRefused", "refuse-data", { "EPSV" }, { "EPRT", "PORT" } },
        ModeCase { "PassiveRefused", "no-passive", { "EPSV", "PASV", "EPRT" }, {} }),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FtpDownload, UnknownSizeCountsAsNotPublished)
{
    vendorServer().publishOfSize(package, 100'000);
    vendorServer().setFtpFault("no-size");
    EXPECT_EQ(fetch(), FtpPasEncoreDisponible);
    // A size the server will not tell counts as not published, and the page's maximum is expected
    // to be 1024 then.
    EXPECT_EQ(page.max, 1024);
    // A package missing from the server is not published yet either.
    vendorServer().setFtpFault({});
    vendorServer().unpublish(package);
    message.clear();
    // No announced date is set here, so the message asks to retry, as in the NoDate row.
    EXPECT_EQ(fetch(), FtpPasEncoreDisponible) << message.toStdString();
    EXPECT_EQ(
        message, u"Le fichier n'est pas encore disponible. Merci de réessayer ultérieurement."_s);
}

TEST_F(FtpDownload, ResumesWhereTheDroppedRetrievalStopped)
{
    std::filesystem::path published = vendorServer().publishOfSize(package, 3'000'000);
    vendorServer().setFtpFault("drop-retr");
    EXPECT_EQ(fetch(), FtpEchec);
    // How much the dropped retrieval kept: the resume must begin exactly there.
    const qint64 kept = QFileInfo(PackageFile::partialPathFor(demande.fichierLocal)).size();
    ASSERT_GT(kept, 0);
    vendorServer().setFtpFault({});
    ASSERT_EQ(fetch(), FtpTelecharge) << message.toStdString() << vendorServer().logText();
    EXPECT_TRUE(VendorServer::sameContent(published, demande.fichierLocal.toStdString()));
    EXPECT_EQ(vendorServer().counter("ftp REST"), 1);
    // One REST, whose offset equals the partial file's size, and the finished file matches the
    // published one byte for byte.
    EXPECT_EQ(vendorServer().counter("ftp REST offset"), kept);
    EXPECT_FALSE(partialLeft());
}

TEST_F(FtpDownload, PartialFileOfAnEarlierBuildOfTheSameSizeStartsOver)
{
    const std::uintmax_t size = 3'000'000;
    std::filesystem::path published = vendorServer().publishOfSize(package, size);
    vendorServer().setFtpFault("drop-retr");
    EXPECT_EQ(fetch(), FtpEchec);
    vendorServer().setFtpFault({});
    // A new build of the package, as large as the one the partial file began.
    std::string rebuilt = VendorServer::contentOfSize(size);
    // XOR with 0x5A changes the first byte and leaves the size unchanged.
    rebuilt[0] = static_cast<char>(rebuilt[0] ^ 0x5A);
    published = vendorServer().publish(package, rebuilt);
    // Moved an hour later, so the server's copy is newer than the partial file's start. The fetch
    // then restarts without REST and yields the new build.
    std::filesystem::last_write_time(
        published, std::filesystem::last_write_time(published) + std::chrono::hours(1));
    ASSERT_EQ(fetch(), FtpTelecharge) << message.toStdString();
    EXPECT_TRUE(VendorServer::sameContent(published, demande.fichierLocal.toStdString()));
    EXPECT_EQ(vendorServer().counter("ftp REST"), 0);
}

TEST_F(FtpDownload, PartialFileOfAnotherSizeStartsOver)
{
    std::filesystem::path published = vendorServer().publishOfSize(package, 3'000'000);
    vendorServer().setFtpFault("drop-retr");
    EXPECT_EQ(fetch(), FtpEchec);
    vendorServer().setFtpFault({});
    // A different size: the resume is dropped, so no REST offset is sent.
    published = vendorServer().publishOfSize(package, 2'500'000); // a new build of the package
    ASSERT_EQ(fetch(), FtpTelecharge) << message.toStdString();
    EXPECT_TRUE(VendorServer::sameContent(published, demande.fichierLocal.toStdString()));
    EXPECT_EQ(vendorServer().counter("ftp REST offset"), 0);
}

} // namespace
