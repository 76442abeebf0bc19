// Only signed packages arrive, over either transport; interrupted transfers resume.
#include "as_nobody.h"
#include "vexinstall/UConnexion.h"
#include "vexinstall/ftp_download.h"
#include "vexinstall/package_file.h"
#include "vexinstall_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::VendorServer;
using vex::test::vendorServer;

namespace {

// This PageProgress ignores every callback, so TelechargerFTP can run without a progress page.
struct IgnoredPage : PageProgress {
    void maximum(std::int64_t) override { }
    void position(std::int64_t) override { }
    void texte(const QString&) override { }
};

// A public key of some other signer.
QString otherPublicKey()
{
    // A new Ed25519 key pair is generated on each call. Only its public half is written as PEM
    // into a memory BIO.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    // `data` points into the BIO's own buffer and is not NUL-terminated. The length is therefore
    // passed explicitly, and the text is copied before BIO_free releases that buffer.
    const long size = BIO_get_mem_data(bio, &data);
    QString pem = QString::fromLatin1(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

enum class Transport { Http, Ftp };

class SignedDownload : public vex::test::DownloadTest {
protected:
    // The download over one transport; the failure text in `why`.
    bool download(Transport transport, const Settings& settings, QString& why)
    {
        // The HTTP failure text is taken from FError whether or not the transfer succeeded, so
        // `why` always reflects the last attempt.
        if (transport == Transport::Http) {
            TTelechargementHttp http(settings, {});
            const bool ok = http.Telechargement(QString::fromStdString(package), local);
            why = http.FError;
            return ok;
        }
        // The FTP request names the remote package and the local target. `taille`, `window` and
        // `page` are passed as the call requires and are not examined here.
        DemandeFtp demande;
        demande.fichier = QString::fromStdString(package);
        demande.fichierLocal = local;
        std::int64_t taille = 0;
        vex::test::TestWindow window;
        IgnoredPage page;
        const int code = TelechargerFTP(settings, demande, why, taille, window, page);
        // Any result other than these two codes fails the test, so a signature refusal must come
        // back as a plain FtpEchec.
        EXPECT_TRUE(code == FtpTelecharge || code == FtpEchec) << code;
        return code == FtpTelecharge;
    }

    // Nothing at the package's name, and no partial file either.
    void expectNothingLeft()
    {
        // Hidden files are listed as well, so no dot-named leftover escapes. _logver.lic is the
        // one file expected to remain, so it is dropped before the comparison.
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(u"_logver.lic"_s);
        EXPECT_EQ(names, QStringList());
    }
};

struct RefusalCase {
    const char* name;
    Transport transport;
    enum { Missing, Tampered, OtherKey } fault;
    // The reason is only a prefix, compared with startsWith, because the refusal text goes on with
    // the file name and ends with "a été supprimé.".
    const char* reason; // the start of the text
};

class SignatureRefusals : public SignedDownload,
                          public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(SignatureRefusals, PackageIsDeletedAndReported)
{
    const RefusalCase& c = GetParam();
    Settings settings = serverSettings();
    // Missing publishes an unsigned package. The other faults publish a signed one and then break
    // either the key or the bytes.
    if (c.fault == RefusalCase::Missing) {
        vendorServer().publishOfSize(package, 200'000, VendorServer::Signing::Unsigned);
    } else {
        std::filesystem::path published = vendorServer().publishOfSize(package, 200'000);
        if (c.fault == RefusalCase::OtherKey) {
            // Swapping in another signer's public key leaves the package and its signature intact,
            // so only the key check can reject it.
            settings.signingPublicKey = otherPublicKey();
        } else {
            QFile file(QString::fromStdString(published.string()));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Overwriting 8 bytes at offset 150,000 of the 200,000-byte file keeps its size
            // unchanged, so only the signature check can catch the change.
            file.seek(150'000);
            file.write("tampered");
        }
    }
    QString why;
    EXPECT_FALSE(download(c.transport, settings, why));
    EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.reason))) << why.toStdString();
    EXPECT_TRUE(why.endsWith(u"a été supprimé."_s)) << why.toStdString();
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Faults, SignatureRefusals,
    ::testing::Values(RefusalCase { "HttpMissing", Transport::Http, RefusalCase::Missing,
                          "La signature du paquet est absente sur le serveur" },
        RefusalCase { "HttpTampered", Transport::Http, RefusalCase::Tampered,
            "La signature ne correspond pas au fichier " },
        RefusalCase { "HttpOtherKey", Transport::Http, RefusalCase::OtherKey,
            "La signature ne correspond pas au fichier " },
        RefusalCase { "FtpMissing", Transport::Ftp, RefusalCase::Missing,
            "La signature du paquet est absente sur le serveur" },
        RefusalCase { "FtpTampered", Transport::Ftp, RefusalCase::Tampered,
            "La signature ne correspond pas au fichier " },
        RefusalCase { "FtpOtherKey", Transport::Ftp, RefusalCase::OtherKey,
            "La signature ne correspond pas au fichier " }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SignedDownload, WithoutAKeyNothingIsFetched)
{
    vendorServer().publishOfSize(package, 200'000);
    Settings settings = serverSettings();
    // With no signing key, both transports must refuse before touching the server. The zero
    // counters for HTTP requests on the package path and for FTP connections show that nothing was
    // fetched.
    settings.signingPublicKey.clear();
    for (Transport transport : { Transport::Http, Transport::Ftp }) {
        QString why;
        EXPECT_FALSE(download(transport, settings, why));
        EXPECT_EQ(why, QString::fromUtf16(kCleSignatureAbsente));
    }
    EXPECT_EQ(vendorServer().counter("http /sv/" + package), 0);
    EXPECT_EQ(vendorServer().counter("ftp connections"), 0);
    expectNothingLeft();
}

TEST_F(SignedDownload, HttpResumesWithARangeGuardedByTheValidator)
{
    // HTTP drops after 1,000,000 of the 3,000,000 bytes. The first attempt fails, leaving nothing
    // at the local name and a 1,000,000-byte partial file.
    std::filesystem::path published = vendorServer().publishOfSize(package, 3'000'000);
    vendorServer().setHttpFault("drop", "/sv/" + package, { { "after", "1000000" } });
    QString why;
    EXPECT_FALSE(download(Transport::Http, serverSettings(), why));
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(QFileInfo(PackageFile::partialPathFor(local)).size(), 1'000'000);

    vendorServer().clearHttpFault("/sv/" + package);
    // The second attempt makes exactly one range request from 1,000,000 for the remaining
    // 3,000,000 − 1,000,000 = 2,000,000 bytes, as the server log records. The partial file is gone
    // once the package is complete.
    ASSERT_TRUE(download(Transport::Http, serverSettings(), why)) << why.toStdString();
    EXPECT_TRUE(VendorServer::sameContent(published, local.toStdString()));
    EXPECT_EQ(vendorServer().counter("http range /sv/" + package), 1);
    EXPECT_NE(
        vendorServer().logText().find("range /sv/" + package + " from 1000000 (2000000 bytes)"),
        std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(PackageFile::partialPathFor(local)));
}

// A partial file of another account may hold anything it wrote: it is deleted, never continued.
TEST_F(SignedDownload, PartialFileOfAnotherAccountIsNotContinued)
{
    // In each round the partial file is always made over HTTP. The loop's transport is used only
    // for the second download, the one that must not continue another account's partial.
    for (Transport transport : { Transport::Http, Transport::Ftp }) {
        SCOPED_TRACE(transport == Transport::Http ? "HTTP" : "FTP");
        // Resetting the server clears the previous round's counters, so the range and REST counts
        // start from zero.
        vendorServer().reset();
        const std::filesystem::path published = vendorServer().publishOfSize(package, 3'000'000);
        vendorServer().setHttpFault("drop", "/sv/" + package, { { "after", "1000000" } });
        QString why;
        EXPECT_FALSE(download(Transport::Http, serverSettings(), why));
        vendorServer().clearHttpFault("/sv/" + package);
        const QString partial = PackageFile::partialPathFor(local);
        ASSERT_EQ(QFileInfo(partial).size(), 1'000'000);
        // Both the partial file and its ".info" companion are handed to the nobody account. Each
        // chown must return 0, or the round stops.
        for (const QString& file : { partial, partial + u".info"_s })
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), vex::test::nobodyUid(),
                          vex::test::nobodyGid()),
                0);

        ASSERT_TRUE(download(transport, serverSettings(), why)) << why.toStdString();
        EXPECT_TRUE(VendorServer::sameContent(published, local.toStdString()));
        // With no range request and no REST offset, the download started over. The resulting file
        // belongs to the effective user running the test.
        EXPECT_EQ(vendorServer().counter("http range /sv/" + package), 0);
        EXPECT_EQ(vendorServer().counter("ftp REST offset"), 0);
        EXPECT_EQ(QFileInfo(local).ownerId(), ::geteuid());
        // Removing the file lets the next round start without a complete package at the local
        // name.
        QFile::remove(local);
    }
}

TEST_F(SignedDownload, ChangedPackageIsFetchedWhole)
{
    vendorServer().publishOfSize(package, 3'000'000);
    vendorServer().setHttpFault("drop", "/sv/" + package, { { "after", "1000000" } });
    QString why;
    EXPECT_FALSE(download(Transport::Http, serverSettings(), why));
    vendorServer().clearHttpFault("/sv/" + package);
    // Same size, other content and date: the validator no longer matches.
    const std::string other(3'000'000, 'z');
    std::filesystem::path published = vendorServer().publish(package, other);
    // The modification time is pushed 5 seconds ahead, so the date is sure to differ from the
    // first publish even though the size is the same.
    std::filesystem::last_write_time(
        published, std::filesystem::last_write_time(published) + std::chrono::seconds(5));
    ASSERT_TRUE(download(Transport::Http, serverSettings(), why)) << why.toStdString();
    EXPECT_TRUE(VendorServer::sameContent(published, local.toStdString()));
    EXPECT_EQ(vendorServer().counter("http range /sv/" + package), 0);
}

TEST_F(SignedDownload, FtpContinuesWhatHttpLeft)
{
    std::filesystem::path published = vendorServer().publishOfSize(package, 3'000'000);
    // The HTTP transfer drops after 1,200,000 bytes. FTP then picks up the same partial file, and
    // the counter records 1,200,000 as the REST offset it sent.
    vendorServer().setHttpFault("drop", "/sv/" + package, { { "after", "1200000" } });
    QString why;
    EXPECT_FALSE(download(Transport::Http, serverSettings(), why));
    ASSERT_TRUE(download(Transport::Ftp, serverSettings(), why)) << why.toStdString();
    EXPECT_TRUE(VendorServer::sameContent(published, local.toStdString()));
    EXPECT_EQ(vendorServer().counter("ftp REST offset"), 1'200'000);
}

TEST_F(SignedDownload, TwoTransfersNeverShareAPartialFile)
{
    vendorServer().publishOfSize(package, 300'000);
    // The holder starts its own transfer, expecting 300,000 bytes under the validator "\"held\"",
    // and writes 10 bytes. This keeps the shared partial path occupied while the HTTP download
    // runs.
    PackageFile holder(local, serverSettings());
    holder.prepare();
    ASSERT_TRUE(holder.begin(false, { 300'000, u"\"held\""_s, {} }));
    ASSERT_TRUE(holder.write("held bytes", 10));
    QString why;
    ASSERT_TRUE(download(Transport::Http, serverSettings(), why)) << why.toStdString();
    EXPECT_EQ(QFileInfo(local).size(), 300'000);
    // The other transfer's partial file is untouched, and no private file is left.
    EXPECT_EQ(QFileInfo(PackageFile::partialPathFor(local)).size(), 10);
    // The first pattern matches the literal template name "*.XXXXXX.part", and the second any
    // six-character fill. Neither may be left after the download.
    EXPECT_EQ(QDir(folder).entryList({ u"*.XXXXXX.part"_s, u"instchr14.exe.??????.part"_s }),
        QStringList());
}

TEST_F(SignedDownload, StalePartialFilesOfOtherVersionsGo)
{
    // The folder gets two files for version 13, two partial files for version 14 and one unrelated
    // file. Only the version 13 files, the ".info" companion included, should be removed.
    for (const QString& name : { u"instchr13.exe.part"_s, u"instchr13.exe.part.info"_s,
             u"instchr14.exe.part"_s, u"instchr14.exe.Ab12Cd.part"_s, u"notes.txt"_s }) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    PackageFile::removeStalePartials(folder, u"instchr14.exe"_s);
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.removeAll(u"_logver.lic"_s);
    // The expected list is in name order, which matches QDir's default sorting for entryList.
    EXPECT_EQ(names,
        QStringList({ u"instchr14.exe.Ab12Cd.part"_s, u"instchr14.exe.part"_s, u"notes.txt"_s }));
}

} // namespace
