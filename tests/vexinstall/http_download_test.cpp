// The HTTP download of a package against the local vendor test server.
#include "vexinstall/UConnexion.h"
#include "vexinstall_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::VendorServer;
using vex::test::vendorServer;

namespace {

// One row of the percent table: bytes received, the length the server announced, whether the
// answer was chunked, and the expected bar position, where nullopt means no position may be
// reported at all.
struct PercentCase {
    std::int64_t count, length;
    bool chunked;
    std::optional<int> position;
};

TEST(Progress, PercentOfTheAnnouncedLength)
{
    // Worked rows: 3,500,000 of 10,000,000 gives 35, and the 3,000,000,000 of 6,000,000,000 row
    // gives 50 only if neither operand nor the product times 100 is squeezed into 32 bits, since
    // both exceed 2,147,483,647. A zero or negative length, or a chunked answer, must yield no
    // position.
    const PercentCase cases[] = {
        { 3'500'000, 10'000'000, false, 35 },
        { 10'000'000, 10'000'000, false, 100 },
        { 0, 10'000'000, false, 0 },
        // 64-bit arithmetic for packages beyond 2 GB.
        { 3'000'000'000, 6'000'000'000, false, 50 },
        { 3'500'000, 0, false, std::nullopt },
        { 3'500'000, -1, false, std::nullopt },
        { 3'500'000, 10'000'000, true, std::nullopt },
    };
    // The streamed count and length name the failing row, which the optional comparison alone
    // would not show.
    for (const PercentCase& c : cases)
        EXPECT_EQ(pourcentageProgression(c.count, c.length, c.chunked), c.position)
            << c.count << " of " << c.length;
}

// Fixture reusing DownloadTest's `package`, `local` and `folder`, so each test only decides what
// the vendor server publishes or breaks before one call to Telechargement.
class HttpDownload : public vex::test::DownloadTest {
protected:
    bool download(TTelechargementHttp& http)
    {
        // Telechargement gets the package name and the full local path; its bool is the success
        // signal, and FError carries the text on failure.
        return http.Telechargement(QString::fromStdString(package), local);
    }

    // Nothing but `expected` lies in the folder besides the descriptor and the partial file a
    // later attempt continues (which never carries the package's name).
    void expectFolderHolds(const QStringList& expected)
    {
        // Hidden files are listed too, so a leftover dot-file also counts as an unexpected entry.
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(u"_logver.lic"_s);
        names.removeAll(QString::fromStdString(package) + u".part"_s);
        names.removeAll(QString::fromStdString(package) + u".part.info"_s);
        EXPECT_EQ(names, expected);
    }
};

TEST_F(HttpDownload, StoresThePackageAndMovesTheBarInPercent)
{
    // The returned server-side path lets sameContent compare the received file with the exact
    // published bytes.
    std::filesystem::path published = vendorServer().publishOfSize(package, 10'000'000);
    std::vector<int> positions;
    // The third constructor argument receives each bar position; the lambda keeps them all so
    // order, last value and count can be checked.
    TTelechargementHttp http(
        serverSettings(), {}, [&](int position) { positions.push_back(position); });
    ASSERT_TRUE(download(http)) << http.FError.toStdString();
    EXPECT_TRUE(http.FError.isEmpty());
    EXPECT_TRUE(VendorServer::sameContent(published, local.toStdString()));
    ASSERT_FALSE(positions.empty());
    // Positions never go back, end at exactly 100, and more than three of them shows the bar moved
    // during the 10 MB transfer rather than only once at its end.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 100);
    EXPECT_GT(positions.size(), 3u);
    expectFolderHolds({ QString::fromStdString(package) });
}

// A chunked answer announces no length, matching the chunked row of the table: the content still
// arrives whole but no position is ever reported.
TEST_F(HttpDownload, ChunkedAnswerLeavesTheBarAlone)
{
    std::filesystem::path published = vendorServer().publishOfSize(package, 3'000'000);
    vendorServer().setHttpFault("chunked", "/sv/" + package);
    std::vector<int> positions;
    TTelechargementHttp http(
        serverSettings(), {}, [&](int position) { positions.push_back(position); });
    ASSERT_TRUE(download(http)) << http.FError.toStdString();
    EXPECT_TRUE(VendorServer::sameContent(published, local.toStdString()));
    EXPECT_TRUE(positions.empty());
}

TEST_F(HttpDownload, WorksWithoutAProgressBar)
{
    vendorServer().publish(package, "MZ tiny package");
    // No progress callback is passed; the download must still complete and write the bytes.
    TTelechargementHttp http(serverSettings(), {});
    ASSERT_TRUE(download(http));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("MZ tiny package"));
}

TEST_F(HttpDownload, EmptyPackageBecomesAnEmptyFile)
{
    // An empty package must succeed and give a zero-byte file, not a missing one.
    vendorServer().publish(package, "");
    TTelechargementHttp http(serverSettings(), {});
    ASSERT_TRUE(download(http)) << http.FError.toStdString();
    EXPECT_EQ(QFileInfo(local).size(), 0);
}

// One failure mode of the server, named for the test's output, with the status the message must
// report.
struct FailureCase {
    const char* name;
    const char* mode; // empty: the package is not published
    VendorServer::Params params;
    const char* status; // what follows "\nErreur HTTP "
};

// gtest prints the case by this name instead of a byte dump of the struct.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpFailures : public HttpDownload, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(HttpFailures, LeaveNoFileAtThePackageName)
{
    const FailureCase& c = GetParam();
    vendorServer().publishOfSize(package, 2'000'000);
    // An empty mode string means the package is removed instead of faulted; `mode` is
    // dereferenced, so every case must give a non-null string.
    if (*c.mode == '\0')
        vendorServer().unpublish(package);
    else
        vendorServer().setHttpFault(c.mode, "/sv/" + package, c.params);
    // An older copy under the package's name goes first, whatever follows.
    {
        // The file exists before the download starts, so the final expectFolderHolds({}) proves it
        // was removed even when the failure comes late in the transfer.
        QFile old(local);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old package");
    }
    Settings settings = serverSettings();
    // A one-second stall limit makes the "stall" case, which pauses 30 seconds after 500,000
    // bytes, end quickly instead of waiting for the server.
    settings.stallTimeoutSeconds = 1;
    TTelechargementHttp http(settings, {});
    EXPECT_FALSE(download(http));
    // FError opens with the folder's URL, a newline, "Erreur HTTP", the status and " : ", then a
    // text; " | " separates the server's status text, checked here only for presence.
    const QString prefix = u"Impossible de télécharger depuis http://127.0.0.1:"_s
        + QString::number(vendorServer().httpPort()) + u"/sv/\nErreur HTTP "_s
        + QString::fromLatin1(c.status) + u" : "_s;
    EXPECT_TRUE(http.FError.startsWith(prefix)) << http.FError.toStdString();
    EXPECT_TRUE(http.FError.contains(u" | "_s));
    expectFolderHolds({});
}

// The dropped, lying-length and stalled cases still report 200, the status received before the
// body failed; the redirect reports 302 because it is not followed.
INSTANTIATE_TEST_SUITE_P(Modes, HttpFailures,
    ::testing::Values(FailureCase { "NotPublished", "", {}, "404" },
        FailureCase { "ServerError", "500", {}, "500" },
        FailureCase { "RedirectNotFollowed", "redirect", { { "to", "/sv/ailleurs.exe" } }, "302" },
        FailureCase { "DroppedMidway", "drop", { { "after", "1000000" } }, "200" },
        FailureCase { "LyingLength", "lying-length", { { "extra", "5000" } }, "200" },
        FailureCase { "Stalled", "stall", { { "after", "500000" }, { "seconds", "30" } }, "200" }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(HttpDownload, NotFoundTellsTheStatus)
{
    vendorServer().unpublish(package);
    TTelechargementHttp http(serverSettings(), {});
    EXPECT_FALSE(download(http));
    // The reason phrase of the answer comes last, after " | ".
    EXPECT_TRUE(http.FError.contains(u"\nErreur HTTP 404 : "_s));
    EXPECT_TRUE(http.FError.endsWith(u" | Not Found"_s)) << http.FError.toStdString();
}

TEST_F(HttpDownload, ErrorPageDoesNotMoveTheBar)
{
    vendorServer().publishOfSize(package, 100'000);
    // The 503 answer has a body, yet no byte of it may move the bar.
    vendorServer().setHttpFault("503", "/sv/" + package);
    std::vector<int> positions;
    TTelechargementHttp http(
        serverSettings(), {}, [&](int position) { positions.push_back(position); });
    EXPECT_FALSE(download(http));
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(http.FError.contains(u"\nErreur HTTP 503 : "_s));
}

TEST_F(HttpDownload, UnwritableFileIsAFailureWithStatus200)
{
    vendorServer().publishOfSize(package, 100'000);
    TTelechargementHttp http(serverSettings(), {});
    // The "absent" subfolder is never created, so the file cannot be opened although the server
    // answered 200; the message reports that status and the native form of the path.
    const QString target = folder + u"absent/"_s + QString::fromStdString(package);
    EXPECT_FALSE(http.Telechargement(QString::fromStdString(package), target));
    EXPECT_TRUE(http.FError.contains(u"\nErreur HTTP 200 : Impossible de créer le fichier "_s
        + QDir::toNativeSeparators(target) + u" : "_s))
        << http.FError.toStdString();
    expectFolderHolds({});
}

TEST_F(HttpDownload, UnreachableServerGivesMinusOne)
{
    // With no answer at all the status is -1 and the text is that of a refused connection.
    TTelechargementHttp http(unreachableSettings(), {});
    EXPECT_FALSE(download(http));
    EXPECT_TRUE(http.FError.contains(u"\nErreur HTTP -1 : "_s)) << http.FError.toStdString();
    EXPECT_TRUE(http.FError.contains(u" : le serveur refuse la connexion ou ne répond pas"_s))
        << http.FError.toStdString();
    expectFolderHolds({});
}

TEST_F(HttpDownload, RefusedSignatureLeavesNothing)
{
    vendorServer().publishOfSize(package, 100'000);
    // Signed by the vendor, then changed on the server: the signature no longer holds.
    std::filesystem::path published = vendorServer().packageDir() / package;
    {
        QFile file(QString::fromStdString(published.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Offset 500 lies inside the 100,000-byte package, so the file keeps its size and only its
        // content stops matching the signature.
        file.seek(500);
        file.write("X");
    }
    TTelechargementHttp http(serverSettings(), {});
    EXPECT_FALSE(download(http));
    EXPECT_TRUE(http.FError.startsWith(u"La signature ne correspond pas au fichier "_s))
        << http.FError.toStdString();
    EXPECT_TRUE(http.FError.endsWith(u"Le fichier téléchargé a été supprimé."_s));
    expectFolderHolds({});
    // Unlike the transfer failures, a refused signature must not leave even the partial file
    // behind.
    EXPECT_FALSE(QFileInfo::exists(local + u".part"_s));
}

TEST_F(HttpDownload, CancelledTransferLeavesNothing)
{
    vendorServer().publishOfSize(package, 5'000'000);
    // The server stalls 30 seconds after 100,000 bytes, while the window's cancel returns true
    // after five steps, so the transfer ends by cancellation long before any time-out.
    vendorServer().setHttpFault(
        "stall", "/sv/" + package, { { "after", "100000" }, { "seconds", "30" } });
    vex::test::TestWindow window;
    window.cancel = [&] { return window.steps > 5; };
    // The window comes fourth, after an empty progress callback; its steps are what the cancel
    // predicate counts.
    TTelechargementHttp http(serverSettings(), {}, {}, &window);
    EXPECT_FALSE(download(http));
    expectFolderHolds({});
}

} // namespace
