// Package signatures: what the vendor signs verifies, and nothing else does.
#include "files.h"
#include "fixture_paths.h"
#include "test_environment.h"
#include "vexinstall/package_signature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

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
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(std::string_view(type) == "EC"
            ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
            : EVP_PKEY_Q_keygen(nullptr, nullptr, type),
        &EVP_PKEY_free);
    const auto pem = [&](bool isPrivate) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        if (isPrivate)
            PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        else
            PEM_write_bio_PUBKEY(bio.get(), key.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<std::size_t>(size));
    };
    return { pem(true), pem(false) };
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using vex::test::readFile;

class PackageSignatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeFolder("packages");
        package = folder / "instchr14.exe";
        std::string bytes(300'000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 % 251);
        writeFile(package, bytes);
    }

    bool verify(const std::string& publicPem, std::string* why = nullptr)
    {
        return verifyPackageSignature(package, signaturePathFor(package), publicPem, why);
    }

    static inline const KeyPair vendor = makeKeys("ED25519");
    fs::path folder;
    fs::path package;
};

TEST_F(PackageSignatureTest, SignedPackageVerifies)
{
    std::string why;
    ASSERT_TRUE(signPackage(package, signaturePathFor(package), vendor.privatePem, &why)) << why;
    EXPECT_EQ(signaturePathFor(package), folder / "instchr14.exe.sig");
    EXPECT_EQ(fs::file_size(signaturePathFor(package)), vexinstall::kSignatureSize);
    EXPECT_TRUE(verify(vendor.publicPem, &why)) << why;

    // An empty package is a package too.
    writeFile(package, "");
    ASSERT_TRUE(signPackage(package, signaturePathFor(package), vendor.privatePem, &why));
    EXPECT_TRUE(verify(vendor.publicPem));
}

TEST_F(PackageSignatureTest, TamperedPackageOrSignatureIsRefused)
{
    ASSERT_TRUE(signPackage(package, signaturePathFor(package), vendor.privatePem, nullptr));
    const std::string original = readFile(package);
    const std::string signature = readFile(signaturePathFor(package));

    struct Case {
        const char* what;
        std::string packageBytes;
        std::string signatureBytes;
    };
    std::string flipped = original;
    flipped[150'000] = static_cast<char>(flipped[150'000] ^ 1);
    std::string badSignature = signature;
    badSignature[10] = static_cast<char>(badSignature[10] ^ 0x80);
    const Case cases[] = {
        { "one byte of the package changed", flipped, signature },
        { "one byte more", original + "x", signature },
        { "last byte cut", original.substr(0, original.size() - 1), signature },
        { "one bit of the signature changed", original, badSignature },
        { "signature cut short", original, signature.substr(0, 63) },
        { "signature too long", original, signature + "\n" },
        { "signature empty", original, "" },
        { "signature in base64", original, std::string(88, 'A') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(package, c.packageBytes);
        writeFile(signaturePathFor(package), c.signatureBytes);
        std::string why;
        EXPECT_FALSE(verify(vendor.publicPem, &why));
        EXPECT_FALSE(why.empty());
    }
}

TEST_F(PackageSignatureTest, WrongOrUnfitKeysAreRefused)
{
    ASSERT_TRUE(signPackage(package, signaturePathFor(package), vendor.privatePem, nullptr));
    const KeyPair other = makeKeys("ED25519");
    const KeyPair ec = makeKeys("EC");
    std::string why;
    EXPECT_FALSE(verify(other.publicPem, &why));
    EXPECT_NE(why.find("ne correspond pas"), std::string::npos) << why;
    EXPECT_FALSE(verify(ec.publicPem, &why));
    EXPECT_NE(why.find("Ed25519"), std::string::npos) << why;
    EXPECT_FALSE(verify(vendor.privatePem, &why)) << "a private key is no public key";
    EXPECT_FALSE(verify("", &why));
    EXPECT_FALSE(verify("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", &why));

    EXPECT_FALSE(signPackage(package, folder / "x.sig", ec.privatePem, &why));
    EXPECT_FALSE(signPackage(package, folder / "x.sig", vendor.publicPem, &why));
    EXPECT_FALSE(fs::exists(folder / "x.sig"));
}

TEST_F(PackageSignatureTest, MissingFilesAreRefused)
{
    std::string why;
    EXPECT_FALSE(verify(vendor.publicPem, &why));
    EXPECT_NE(why.find("absente"), std::string::npos) << why;

    ASSERT_TRUE(signPackage(package, signaturePathFor(package), vendor.privatePem, nullptr));
    fs::remove(package);
    EXPECT_FALSE(verify(vendor.publicPem, &why));
    EXPECT_FALSE(signPackage(package, folder / "x.sig", vendor.privatePem, &why));
    EXPECT_FALSE(signPackage(folder, folder / "x.sig", vendor.privatePem, &why));
}

// The format is the documented one, checked by a verifier we did not write.
TEST_F(PackageSignatureTest, OpensslVerifiesTheSignatureOfTheDigest)
{
    ASSERT_TRUE(signPackage(package, signaturePathFor(package), vendor.privatePem, nullptr));
    writeFile(folder / "pub.pem", vendor.publicPem);
    const std::string sh = "cd '" + folder.string()
        + "' && openssl dgst -sha256 -binary instchr14.exe > digest"
          " && openssl pkeyutl -verify -pubin -inkey pub.pem -rawin -in digest"
          " -sigfile instchr14.exe.sig > /dev/null";
    EXPECT_EQ(std::system(sh.c_str()), 0);
}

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

    EXPECT_EQ(run("--key " + key + " " + packages), 0);
    EXPECT_TRUE(verify(vendor.publicPem));
    EXPECT_EQ(run("--verify --pubkey " + pub + " " + packages), 0);

    writeFile(folder / "second.exe", "second package, changed");
    EXPECT_EQ(run("--verify --pubkey " + pub + " " + packages), 1);
    EXPECT_EQ(run("--key " + key + " '" + (folder / "absent.exe").string() + "'"), 1);
    EXPECT_EQ(run("--key " + key), 2);
    EXPECT_EQ(run(packages), 2);
}

} // namespace
} // namespace vex::test
