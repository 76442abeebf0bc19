// Package signatures: what the vendor signs verifies, and nothing else does.
#include "files.h"
#include "fixture_paths.h"
#include "test_environment.h"
#include "vexinstall/package_signature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace vex::test {
namespace {

namespace fs = std::filesystem;
using vexinstall::signaturePathFor;
using vexinstall::signPackage;
using vexinstall::verifyPackageSignature;

struct KeyPair {
    std::string privatePem;
    std::string publicPem;
};

// A fresh key pair of the given OpenSSL type ("ED25519", "EC").
KeyPair makeKeys(const char* type)
{
    // EVP_PKEY_Q_keygen needs a curve name for "EC", so that type gets P-256; any other type, here
    // "ED25519", is generated with no extra parameter. The unique_ptr frees the key when makeKeys
    // returns.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(std::string_view(type) == "EC"
            ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
            : EVP_PKEY_Q_keygen(nullptr, nullptr, type),
        &EVP_PKEY_free);
    // Writes the same key into a fresh memory BIO, either as an unencrypted private key (no
    // cipher, no passphrase) or as a public key, and returns the text.
    const auto pem = [&](bool isPrivate) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        if (isPrivate)
            PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        else
            PEM_write_bio_PUBKEY(bio.get(), key.get());
        char* data = nullptr;
        // BIO_get_mem_data points data into the BIO's own buffer, so the bytes are copied into the
        // string before bio is freed at the end of the lambda.
        const long size = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<std::size_t>(size));
    };
    // Private first, then public, in the order of KeyPair's fields.
    return { pem(true), pem(false) };
}

// The Ed25519 signature of `message` by the private key, raw.
std::string rawSignature(const std::string& privatePem, const std::string& message)
{
    // BIO_new_mem_buf reads privatePem in place, so privatePem must outlive bio.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(
        EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // An Ed25519 signature is 64 bytes, so the buffer is sized up front; length is passed in as
    // its capacity and set by EVP_DigestSign.
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // No digest is named: Ed25519 signs the whole message in one EVP_DigestSign call, with no
    // update steps.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
        reinterpret_cast<const unsigned char*>(message.data()), message.size());
    // The 64 raw bytes, not hex text; the tampering test uses them as a bare signature file.
    return signature;
}

// Binary and truncating, so the file holds exactly these bytes; an empty view leaves a zero-length
// file.
void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using vex::test::readFile;

// Each test gets its own folder holding a 300,000-byte package, while all tests share the one
// vendor key pair.
class PackageSignatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeFolder("packages");
        package = folder / "instchr14.exe";
        // Each byte is i*7 mod 251; for example, i = 36 gives 252 % 251 = 1. The content is
        // therefore not all zeros.
        std::string bytes(300'000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 % 251);
        writeFile(package, bytes);
    }

    // Reads the signature from the path signaturePathFor gives, as sign writes it. It reports only
    // whether a statement came back, and the empty default expectation accepts any name and
    // version.
    bool verify(const std::string& publicPem, std::string* why = nullptr,
        vexinstall::PackageExpectation expected = {})
    {
        return verifyPackageSignature(
            package, signaturePathFor(package), publicPem, std::move(expected), why)
            .has_value();
    }

    // Always signs with the vendor's private key. The default version 14.0.3 is the one the other
    // tests expect.
    bool sign(const std::string& version = "14.0.3", std::string* why = nullptr)
    {
        return signPackage(package, signaturePathFor(package), vendor.privatePem, version, why);
    }

    // Generated once for the whole suite; tests that need a stranger's key make their own with
    // makeKeys.
    static inline const KeyPair vendor = makeKeys("ED25519");
    fs::path folder;
    fs::path package;
};

TEST_F(PackageSignatureTest, SignedStatementNamesTheFileAndTheVersion)
{
    std::string why;
    ASSERT_TRUE(sign("14.0.3", &why)) << why;
    // The signature sits beside the package, under its full name followed by ".sig".
    EXPECT_EQ(signaturePathFor(package), folder / "instchr14.exe.sig");
    const std::string text = readFile(signaturePathFor(package));
    // The statement is plain text with LF line ends: format line, file name, version, then the
    // SHA-256 line, in that order.
    EXPECT_TRUE(text.starts_with("vexcd-paquet 1\nfichier instchr14.exe\nversion 14.0.3\nsha256 "))
        << text;
    const auto statement
        = verifyPackageSignature(package, signaturePathFor(package), vendor.publicPem, {}, &why);
    ASSERT_TRUE(statement) << why;
    EXPECT_EQ(statement->fileName, "instchr14.exe");
    EXPECT_EQ(statement->version, "14.0.3");

    // An empty package is a package too.
    writeFile(package, "");
    ASSERT_TRUE(sign());
    EXPECT_TRUE(verify(vendor.publicPem));

    // Signing refuses a version with a space, an empty version and one with an empty component.
    EXPECT_FALSE(sign("14.0.3 beta", &why));
    EXPECT_FALSE(sign("", &why));
    EXPECT_FALSE(sign("14..3", &why));
}

TEST_F(PackageSignatureTest, TamperedPackageOrStatementIsRefused)
{
    ASSERT_TRUE(sign());
    const std::string original = readFile(package);
    const std::string signature = readFile(signaturePathFor(package));
    // Replaces the first occurrence in a copy. The EXPECT_NE reports a missing text, since replace
    // at npos would throw out_of_range.
    const auto replaced = [&signature](std::string_view from, std::string_view to) {
        std::string changed = signature;
        const std::size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return changed.replace(at, from.size(), to);
    };
    // The former format: the signature of the digest alone, 64 raw bytes.
    const std::string oldForm = [&] {
        std::string digest(32, '\0');
        unsigned int length = 0;
        EVP_Digest(original.data(), original.size(),
            reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_sha256(), nullptr);
        return rawSignature(vendor.privatePem, digest);
    }();
    // The former form is recognised by this exact size.
    ASSERT_EQ(oldForm.size(), vexinstall::kSignatureSize);

    struct Case {
        const char* what;
        std::string packageBytes;
        std::string signatureBytes;
        const char* reason;
    };
    std::string flipped = original;
    // Flips the lowest bit of the middle byte: same length, different digest.
    flipped[150'000] = static_cast<char>(flipped[150'000] ^ 1);
    // 8 is the length of "ed25519 ", so this is the first hex digit of the signature.
    const std::size_t signatureLine = signature.find("ed25519 ") + 8;
    std::string badSignature = signature;
    // Swapping '0' and '1' keeps the text valid hex, so the refusal comes from the signature check
    // and not from parsing.
    badSignature[signatureLine] = badSignature[signatureLine] == '0' ? '1' : '0';
    std::string upperDigest = signature;
    // 7 is the length of "sha256 "; a SHA-256 digest is 64 hex digits.
    const std::size_t digestAt = signature.find("sha256 ") + 7;
    for (std::size_t i = digestAt; i < digestAt + 64; ++i)
        upperDigest[i]
            = static_cast<char>(std::toupper(static_cast<unsigned char>(upperDigest[i])));
    // Changes to bytes that are signed or hashed give "ne correspond pas". Any deviation from the
    // exact layout gives "illisible", even a harmless-looking one such as upper-case hex, CRLF, an
    // extra line, a missing final newline or trailing spaces. The bare 64-byte form gives "ancien
    // format".
    const Case cases[] = {
        { "one byte of the package changed", flipped, signature, "ne correspond pas" },
        { "one byte more", original + "x", signature, "ne correspond pas" },
        { "last byte cut", original.substr(0, original.size() - 1), signature,
            "ne correspond pas" },
        { "one digit of the signature changed", original, badSignature, "ne correspond pas" },
        { "name changed in the statement", original,
            replaced("fichier instchr14.exe", "fichier instchr15.exe"), "ne correspond pas" },
        { "version changed in the statement", original,
            replaced("version 14.0.3", "version 14.0.4"), "ne correspond pas" },
        { "upper-case digest", original, upperDigest, "illisible" },
        { "line ends of Windows", original, replaced("\n", "\r\n"), "illisible" },
        { "a line more", original, signature + "commentaire oui\n", "illisible" },
        { "last line end missing", original, signature.substr(0, signature.size() - 1),
            "illisible" },
        { "former format", original, oldForm, "ancien format" },
        { "signature empty", original, "", "illisible" },
        { "signature too long", original, signature + std::string(2000, ' '), "illisible" },
    };
    // Every case rewrites both files, so no case depends on the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(package, c.packageBytes);
        writeFile(signaturePathFor(package), c.signatureBytes);
        std::string why;
        EXPECT_FALSE(verify(vendor.publicPem, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// The name asked for, the announced version and the workstation's floor.
TEST_F(PackageSignatureTest, StatementMustFitWhatIsExpected)
{
    ASSERT_TRUE(sign("14.0.3"));
    struct Case {
        const char* what;
        vexinstall::PackageExpectation expected;
        // nullptr means the statement must be accepted; otherwise verification must fail and why
        // must contain this text.
        const char* refusal; // nullptr: accepted
    };
    const Case cases[] = {
        { "its own name", { "", "", "" }, nullptr },
        { "the name in another case", { "INSTCHR14.EXE", "", "" }, nullptr },
        { "another name", { "silentchr14sv.exe", "", "" }, "pour le fichier « instchr14.exe »" },
        { "the announced version", { "", "14.0.3", "" }, nullptr },
        { "the announced version written shorter", { "", "14.0.3.0", "" }, nullptr },
        { "another announced version", { "", "14.0.4", "" }, "annonce la version 14.0.4" },
        { "an announcement that is no version", { "", "14.0.3 beta", "" }, "annonce" },
        { "an older floor", { "", "", "14.0.2" }, nullptr },
        { "the same floor", { "", "", "14.0.3" }, nullptr },
        { "a newer floor", { "", "", "14.0.10" }, "plus ancienne que la version 14.0.10" },
        { "a newer major floor", { "", "", "15" }, "retour à une version antérieure" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(verify(vendor.publicPem, &why, c.expected), c.refusal == nullptr) << why;
        if (c.refusal) {
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        }
    }
}

TEST_F(PackageSignatureTest, VersionsCompareNumberByNumber)
{
    using vexinstall::compareVersions;
    // Numbers are compared one by one, not as text: 2 < 10 here, although "2" > "1" as characters.
    EXPECT_LT(compareVersions("14.0.2", "14.0.10"), 0);
    EXPECT_GT(compareVersions("14.1", "14.0.99"), 0);
    // Missing trailing numbers count as zero, so 14 equals 14.0.0.
    EXPECT_EQ(compareVersions("14", "14.0.0"), 0);
    EXPECT_LT(compareVersions("9.9", "10"), 0);
    // isPackageVersion refuses seven components, a bare ten-digit number and a sign.
    EXPECT_FALSE(vexinstall::isPackageVersion("1.2.3.4.5.6.7"));
    EXPECT_FALSE(vexinstall::isPackageVersion("1234567890"));
    EXPECT_FALSE(vexinstall::isPackageVersion("-1"));
    EXPECT_TRUE(vexinstall::isPackageVersion("14.0.3"));
}

TEST_F(PackageSignatureTest, WrongOrUnfitKeysAreRefused)
{
    ASSERT_TRUE(sign());
    const KeyPair other = makeKeys("ED25519");
    const KeyPair ec = makeKeys("EC");
    std::string why;
    EXPECT_FALSE(verify(other.publicPem, &why));
    EXPECT_NE(why.find("ne correspond pas"), std::string::npos) << why;
    EXPECT_FALSE(verify(ec.publicPem, &why));
    // An EC key is refused with a message that names the required key type.
    EXPECT_NE(why.find("Ed25519"), std::string::npos) << why;
    // A private-key PEM is not accepted where a public key is expected.
    EXPECT_FALSE(verify(vendor.privatePem, &why)) << "a private key is no public key";
    EXPECT_FALSE(verify("", &why));
    EXPECT_FALSE(verify("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", &why));

    // Signing refuses an EC private key and a public key, and in both cases writes no signature
    // file.
    EXPECT_FALSE(signPackage(package, folder / "x.sig", ec.privatePem, "14.0.3", &why));
    EXPECT_FALSE(signPackage(package, folder / "x.sig", vendor.publicPem, "14.0.3", &why));
    EXPECT_FALSE(fs::exists(folder / "x.sig"));
}

TEST_F(PackageSignatureTest, MissingFilesAreRefused)
{
    std::string why;
    // Nothing has been signed yet, so the signature file is absent.
    EXPECT_FALSE(verify(vendor.publicPem, &why));
    EXPECT_NE(why.find("absente"), std::string::npos) << why;

    ASSERT_TRUE(sign());
    fs::remove(package);
    EXPECT_FALSE(verify(vendor.publicPem, &why));
    EXPECT_FALSE(signPackage(package, folder / "x.sig", vendor.privatePem, "14.0.3", &why));
    // A directory in place of the package is refused too.
    EXPECT_FALSE(signPackage(folder, folder / "x.sig", vendor.privatePem, "14.0.3", &why));
}

// The format is the documented one, checked by tools we did not write.
TEST_F(PackageSignatureTest, OpensslVerifiesTheSignedStatement)
{
    ASSERT_TRUE(sign());
    writeFile(folder / "pub.pem", vendor.publicPem);
    const std::string sh = "cd '" + folder.string()
        + "' && head -n 4 instchr14.exe.sig > statement"
          " && sed -n 5p instchr14.exe.sig | cut -d' ' -f2 | xxd -r -p > signature"
          " && test \"$(sed -n 4p statement)\" = \"sha256 $(sha256sum instchr14.exe | cut -c1-64)\""
          " && openssl pkeyutl -verify -pubin -inkey pub.pem -rawin -in statement"
          " -sigfile signature > /dev/null";
    // std::system returns 0 only if every step of the && chain succeeded.
    EXPECT_EQ(std::system(sh.c_str()), 0);
}

// Runs the vexsign tool with its output discarded. It returns the exit code, or -1 when the
// process did not exit normally.
int run(const std::string& arguments)
{
    const std::string command
        = std::string(kProgramsDir) + "/vexsign " + arguments + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PackageSignatureTest, VexsignSignsAndVerifies)
{
    writeFile(folder / "key.pem", vendor.privatePem);
    writeFile(folder / "pub.pem", vendor.publicPem);
    writeFile(folder / "second.exe", "second package");
    const std::string key = "'" + (folder / "key.pem").string() + "'";
    const std::string pub = "'" + (folder / "pub.pem").string() + "'";
    const std::string packages
        = "'" + package.string() + "' '" + (folder / "second.exe").string() + "'";

    // Several packages are signed in one call, each getting its own .sig.
    EXPECT_EQ(run("--key " + key + " --version 14.0.3 " + packages), 0);
    // What vexsign writes is accepted by the library with the expected name and version.
    EXPECT_TRUE(verify(vendor.publicPem, nullptr, { "instchr14.exe", "14.0.3", "" }));
    EXPECT_TRUE(
        readFile(folder / "second.exe.sig").starts_with("vexcd-paquet 1\nfichier second.exe\n"));
    EXPECT_EQ(run("--verify --pubkey " + pub + " " + packages), 0);

    writeFile(folder / "second.exe", "second package, changed");
    // One changed package out of two makes the whole run exit with 1.
    EXPECT_EQ(run("--verify --pubkey " + pub + " " + packages), 1);
    EXPECT_EQ(
        run("--key " + key + " --version 14.0.3 '" + (folder / "absent.exe").string() + "'"), 1);
    // Usage errors exit with 2: no version, a malformed version, no package, or no key.
    EXPECT_EQ(run("--key " + key + " " + packages), 2) << "no version";
    EXPECT_EQ(run("--key " + key + " --version 14.0.3-beta " + packages), 2);
    EXPECT_EQ(run("--key " + key + " --version 14.0.3"), 2);
    EXPECT_EQ(run("--version 14.0.3 " + packages), 2);
}

} // namespace
} // namespace vex::test
