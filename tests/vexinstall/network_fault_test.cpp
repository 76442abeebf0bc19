// What each network fault does to the two download paths (HTTP, then FTP with explicit TLS),
// against real servers on loopback: the vendor test server with its fault modes, a port where
// nothing listens, and a server that accepts and never answers.
#include "silent_server.h"
#include "ui/window_bridge.h"
#include "vexinstall/UConnexion.h"
#include "vexinstall/ftp_download.h"
#include "vexinstall/network_errors.h"
#include "vexinstall/package_file.h"
#include "vexinstall_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::VendorServer;
using vex::test::vendorServer;

namespace {

enum class Protocol { Http, Ftp };
// Where the download centre is pointed.
enum class Peer { Vendor, NothingListening, NeverAnswers };

struct FaultCase {
    const char* name;
    Protocol protocol;
    Peer peer;
    const char* fault; // the vendor server's fault mode (HTTP: on the package), empty for none
    VendorServer::Params params;
    bool downloaded; // the package arrives whole (HTTP true, FTP code 1)
    // HTTP: the status that FError names, the libcurl failure whose text follows (CURLE_OK:
    // our own text `text`; `detail` is the reply it carries), and the answer's status text
    // after " | ".
    long status = 0;
    CURLcode curlCode = CURLE_OK;
    const char* text = "";
    const char* reason = "";
    // FTP: the code; the message is "Connexion FTP impossible : " + libcurl's text of
    // `curlCode` for code 2, else exactly `text`.
    int ftpCode = 0;
    // A piece of libcurl's or our detail that the message must carry, when it says more.
    const char* detail = "";
    // The vendor server's counter that shows the fault was met (empty: no vendor server).
    const char* met = "";
    // The kind of the failure, which decides what follows.
    EchecTransfert echec = EchecTransfert::Aucun;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

// Both time-outs of the settings are this short, so that every fault ends quickly. The bound
// of a call is this plus one second: a fault must never keep the user waiting longer than
// the time-out the settings promise (one turn of the transfer loop, closing the connection and
// the sanitizers' slowness fit well within the second).
constexpr int kTimeoutSeconds = 2;
// The window is never left without handling its events for this long: the transfer loop turns
// every 50 ms, so a second without events means it is blocked.
constexpr qint64 kLongestPauseMs = 1000;

class NetworkFault : public vex::test::DownloadTest,
                     public ::testing::WithParamInterface<FaultCase> {
protected:
    Settings settingsFor(const FaultCase& c)
    {
        Settings settings = serverSettings();
        settings.connectTimeoutSeconds = kTimeoutSeconds;
        settings.stallTimeoutSeconds = kTimeoutSeconds;
        std::optional<std::uint16_t> port;
        if (c.peer == Peer::NothingListening)
            port = vex::test::freePort();
        else if (c.peer == Peer::NeverAnswers)
            port = silent.port();
        if (port && c.protocol == Protocol::Http)
            settings.webPort = *port;
        else if (port)
            settings.ftpPort = *port;
        return settings;
    }

    vex::test::SilentServer silent;
};

struct IgnoredPage : PageProgress {
    void maximum(std::int64_t) override { }
    void position(std::int64_t) override { }
    void texte(const QString&) override { }
};

TEST_P(NetworkFault, EndsInTimeWithTheRightMessageAndNoPackage)
{
    const FaultCase& c = GetParam();
    const std::filesystem::path published = vendorServer().publishOfSize(package, 3'000'000);
    if (*c.fault != '\0' && c.protocol == Protocol::Http)
        vendorServer().setHttpFault(c.fault, "/sv/" + package, c.params);
    else if (*c.fault != '\0')
        vendorServer().setFtpFault(c.fault);
    const Settings settings = settingsFor(c);

    // The window's side as the programs have it: each step handles the pending events. A timer
    // stands for the user: each of its shots is an event handled while the download runs.
    vex::ui::WindowBridge window;
    QElapsedTimer clock;
    std::vector<qint64> shots;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] { shots.push_back(clock.elapsed()); });
    user.start();

    bool downloaded = false;
    QString message;
    int ftpCode = 0;
    EchecTransfert echec = EchecTransfert::Aucun;
    clock.start();
    if (c.protocol == Protocol::Http) {
        TTelechargementHttp http(settings, {}, {}, &window);
        downloaded = http.Telechargement(QString::fromStdString(package), local);
        message = http.FError;
        echec = http.FEchec;
    } else {
        DemandeFtp demande;
        demande.fichier = QString::fromStdString(package);
        demande.fichierLocal = local;
        demande.echec = &echec;
        std::int64_t taille = 0;
        IgnoredPage page;
        ftpCode = TelechargerFTP(settings, demande, message, taille, window, page);
        downloaded = ftpCode == FtpTelecharge;
    }
    const qint64 elapsed = clock.elapsed();
    user.stop();
    RecordProperty("elapsed_ms", static_cast<int>(elapsed));
    RecordProperty("message", message.toStdString());

    EXPECT_EQ(downloaded, c.downloaded) << message.toStdString();
    EXPECT_EQ(echec, c.echec) << message.toStdString();
    if (c.protocol == Protocol::Http && !c.downloaded) {
        const QString head = u"Impossible de télécharger depuis http://127.0.0.1:"_s
            + QString::number(settings.webPort) + u"/sv/\nErreur HTTP "_s
            + QString::number(c.status) + u" : "_s
            + (c.curlCode == CURLE_OK ? QString::fromUtf8(c.text)
                                      : texteErreurReseau(c.curlCode, QString::fromUtf8(c.detail)));
        EXPECT_TRUE(message.startsWith(head)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(u" | "_s + QString::fromUtf8(c.reason)))
            << message.toStdString();
    } else if (c.protocol == Protocol::Http) {
        EXPECT_EQ(message, QString());
    } else {
        EXPECT_EQ(ftpCode, c.ftpCode) << message.toStdString();
        const QString expected = c.ftpCode == FtpConnexionImpossible
            ? u"Connexion FTP impossible : "_s + texteErreurReseau(c.curlCode)
            : QString::fromUtf8(c.text);
        // Code 2 goes on with libcurl's detail; the others are exact.
        if (c.ftpCode == FtpConnexionImpossible) {
            EXPECT_TRUE(message.startsWith(expected)) << message.toStdString();
        } else {
            EXPECT_EQ(message, expected);
        }
    }
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.detail))) << message.toStdString();
    // The user reads French: libcurl's English text never reaches the message.
    if (c.curlCode != CURLE_OK) {
        EXPECT_FALSE(message.contains(QString::fromUtf8(curl_easy_strerror(c.curlCode))))
            << message.toStdString();
    }

    // Only a whole, verified package carries the package's name; a partial file may stay.
    if (c.downloaded) {
        EXPECT_TRUE(VendorServer::sameContent(published, local.toStdString()));
    } else {
        EXPECT_FALSE(QFileInfo::exists(local));
    }
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(u"_logver.lic"_s);
    names.removeAll(u"instchr14.exe"_s);
    names.removeAll(PackageFile::partialPathFor(local).section(u'/', -1));
    names.removeAll(PackageFile::partialPathFor(local).section(u'/', -1) + u".info"_s);
    EXPECT_EQ(names, QStringList());

    EXPECT_LE(elapsed, (kTimeoutSeconds + 1) * 1000) << "ms";
    shots.insert(shots.begin(), 0);
    shots.push_back(elapsed);
    qint64 longestPause = 0;
    for (std::size_t i = 1; i < shots.size(); ++i)
        longestPause = std::max(longestPause, shots[i] - shots[i - 1]);
    RecordProperty("longest_pause_ms", static_cast<int>(longestPause));
    EXPECT_LT(longestPause, kLongestPauseMs) << "ms without events, in " << elapsed << " ms";
    if (*c.met != '\0') {
        EXPECT_GE(vendorServer().counter(c.met), 1) << c.met;
    }
    if (c.peer == Peer::NeverAnswers) {
        EXPECT_GE(silent.accepted(), 1);
    }
}

const char* const kHttpPackage = "http /sv/instchr14.exe";
const char* const kNotYet
    = "Le fichier n'est pas encore disponible. Merci de réessayer ultérieurement.";
constexpr EchecTransfert kReseau = EchecTransfert::Reseau;
constexpr EchecTransfert kRefus = EchecTransfert::Indisponible;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Matrix, NetworkFault, ::testing::Values(
    // HTTP
    FaultCase { "Http_DroppedMidBody", Protocol::Http, Peer::Vendor, "drop", { { "after", "1000000" } },
        false, 200, CURLE_PARTIAL_FILE, "", "OK", 0, "", kHttpPackage, kReseau },
    FaultCase { "Http_StalledPastTheTimeout", Protocol::Http, Peer::Vendor, "stall",
        { { "after", "500000" }, { "seconds", "30" } },
        false, 200, CURLE_OPERATION_TIMEDOUT, "", "OK", 0, "aucun octet reçu pendant 2 s",
        kHttpPackage, kReseau },
    FaultCase { "Http_NotFound", Protocol::Http, Peer::Vendor, "404", {},
        false, 404, CURLE_OK, "le serveur a refusé la demande", "Not Found", 0, "", kHttpPackage, kRefus },
    FaultCase { "Http_ServerError", Protocol::Http, Peer::Vendor, "500", {},
        false, 500, CURLE_OK, "le serveur a refusé la demande", "Internal Server Error", 0, "",
        kHttpPackage, kReseau },
    // Redirections are not followed, not even within the vendor host: the FTP attempt comes next.
    FaultCase { "Http_RedirectWithinTheHost", Protocol::Http, Peer::Vendor, "redirect",
        { { "to", "/sv/instchr14-copie.exe" } },
        false, 302, CURLE_OK, "redirection non suivie", "Found", 0, "", kHttpPackage, kRefus },
    FaultCase { "Http_LengthThatLies", Protocol::Http, Peer::Vendor, "lying-length", { { "extra", "5000" } },
        false, 200, CURLE_PARTIAL_FILE, "", "OK", 0, "", kHttpPackage, kReseau },
    FaultCase { "Http_Chunked", Protocol::Http, Peer::Vendor, "chunked", {},
        true, 0, CURLE_OK, "", "", 0, "", kHttpPackage },
    FaultCase { "Http_ServerDown", Protocol::Http, Peer::NothingListening, "", {},
        false, -1, CURLE_COULDNT_CONNECT, "", "", 0, "", "", kReseau },
    FaultCase { "Http_AcceptsAndNeverAnswers", Protocol::Http, Peer::NeverAnswers, "", {},
        false, -1, CURLE_OPERATION_TIMEDOUT, "", "", 0, "", "", kReseau },
    // FTP: a transfer cut off or stalled is a network failure, and says so.
    FaultCase { "Ftp_DroppedMidBody", Protocol::Ftp, Peer::Vendor, "drop-retr", {},
        false, 0, CURLE_OK, "Téléchargement FTP impossible : le transfert a été interrompu", "",
        FtpEchec, "", "ftp RETR instchr14.exe", kReseau },
    FaultCase { "Ftp_StalledPastTheTimeout", Protocol::Ftp, Peer::Vendor, "stall-retr", {},
        false, 0, CURLE_OK,
        "Téléchargement FTP impossible : le serveur ne répond plus (délai dépassé, aucun octet reçu "
        "pendant 2 s)", "", FtpEchec, "", "ftp RETR stalled", kReseau },
    FaultCase { "Ftp_UntrustedCertificate", Protocol::Ftp, Peer::Vendor, "untrusted-cert", {},
        false, 0, CURLE_PEER_FAILED_VERIFICATION, "", "", FtpConnexionImpossible, "", "ftp connections",
        kReseau },
    FaultCase { "Ftp_WrongPassword", Protocol::Ftp, Peer::Vendor, "wrong-password", {},
        false, 0, CURLE_LOGIN_DENIED, "", "", FtpConnexionImpossible, "530", "ftp connections", kReseau },
    FaultCase { "Ftp_CertificateForAnotherHost", Protocol::Ftp, Peer::Vendor, "other-host-cert", {},
        false, 0, CURLE_PEER_FAILED_VERIFICATION, "", "", FtpConnexionImpossible, "", "ftp connections",
        kReseau },
    FaultCase { "Ftp_PlainServerWithoutTls", Protocol::Ftp, Peer::Vendor, "plain-ftp", {},
        false, 0, CURLE_USE_SSL_FAILED, "", "", FtpConnexionImpossible, "", "ftp connections", kReseau },
    // Without a size the package counts as not published yet.
    FaultCase { "Ftp_NoSizeAnswer", Protocol::Ftp, Peer::Vendor, "no-size", {},
        false, 0, CURLE_OK, kNotYet, "", FtpPasEncoreDisponible, "", "ftp logins",
        EchecTransfert::PasEncoreDisponible },
    // Passive mode comes first: what stops an active-mode data connection does not matter.
    FaultCase { "Ftp_ActiveDataConnectionRefused", Protocol::Ftp, Peer::Vendor, "refuse-data", {},
        true, 0, CURLE_OK, "", "", FtpTelecharge, "", "ftp EPSV" },
    FaultCase { "Ftp_ActiveDataConnectionNeverArrives", Protocol::Ftp, Peer::Vendor, "lost-data", {},
        true, 0, CURLE_OK, "", "", FtpTelecharge, "", "ftp EPSV" },
    // Neither mode gets a data connection.
    FaultCase { "Ftp_NoDataConnectionAtAll", Protocol::Ftp, Peer::Vendor, "no-transfer-mode", {},
        false, 0, CURLE_OK,
        "Téléchargement FTP impossible : la connexion de données avec le serveur n'a pas pu être "
        "établie", "", FtpEchec, "", "ftp EPRT", kReseau },
    FaultCase { "Ftp_ServerDown", Protocol::Ftp, Peer::NothingListening, "", {},
        false, 0, CURLE_COULDNT_CONNECT, "", "", FtpConnexionImpossible, "", "", kReseau },
    FaultCase { "Ftp_AcceptsAndNeverAnswers", Protocol::Ftp, Peer::NeverAnswers, "", {},
        false, 0, CURLE_OPERATION_TIMEDOUT, "", "", FtpConnexionImpossible, "", "", kReseau }),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

} // namespace
