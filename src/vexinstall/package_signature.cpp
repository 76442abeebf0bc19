#include "vexinstall/package_signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <memory>
#include <vector>

namespace vex::vexinstall {

namespace {

namespace fs = std::filesystem;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;
using MdContext = std::unique_ptr<EVP_MD_CTX, MdFree>;

bool fail(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
    return false;
}

std::string shown(const fs::path& path)
{
    return "« " + path.string() + " »";
}

Key readKey(const std::string& pem, bool isPrivate)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    Key key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                      : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

} // namespace

PackageHasher::PackageHasher()
    : context_(EVP_MD_CTX_new())
{
    auto* context = static_cast<EVP_MD_CTX*>(context_);
    ok_ = context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
}

PackageHasher::~PackageHasher()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

bool PackageHasher::update(const void* data, std::size_t size)
{
    ok_ = ok_ && EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data, size) == 1;
    return ok_;
}

std::optional<PackageDigest> PackageHasher::finish()
{
    PackageDigest digest {};
    unsigned int length = 0;
    if (!ok_ || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest.data(), &length) != 1
        || length != digest.size())
        return std::nullopt;
    ok_ = false;
    return digest;
}

fs::path signaturePathFor(const fs::path& package)
{
    fs::path signature = package;
    signature += ".sig";
    return signature;
}

std::optional<PackageDigest> packageDigest(const fs::path& package, std::string* why)
{
    std::ifstream in(package, std::ios::binary);
    if (!in) {
        fail(why, "Impossible de lire le fichier " + shown(package) + ".");
        return std::nullopt;
    }
    MdContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        fail(why, "Empreinte SHA-256 indisponible.");
        return std::nullopt;
    }
    std::vector<char> block(256 * 1024);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto count = static_cast<std::size_t>(in.gcount());
        if (count > 0 && EVP_DigestUpdate(context.get(), block.data(), count) != 1) {
            fail(why, "Empreinte SHA-256 indisponible.");
            return std::nullopt;
        }
    }
    if (in.bad()) {
        fail(why, "Erreur de lecture du fichier " + shown(package) + ".");
        return std::nullopt;
    }
    PackageDigest digest {};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        fail(why, "Empreinte SHA-256 indisponible.");
        return std::nullopt;
    }
    return digest;
}

bool signPackage(const fs::path& package, const fs::path& signature,
    const std::string& privateKeyPem, std::string* why)
{
    const Key key = readKey(privateKeyPem, true);
    if (!key)
        return fail(why, "La clé de signature n'est pas une clé privée Ed25519 valide.");
    const auto digest = packageDigest(package, why);
    if (!digest)
        return false;
    MdContext context(EVP_MD_CTX_new());
    std::array<unsigned char, kSignatureSize> bytes {};
    std::size_t length = bytes.size();
    if (!context
        || EVP_DigestSignInit_ex(
               context.get(), nullptr, nullptr, nullptr, nullptr, key.get(), nullptr)
            != 1
        || EVP_DigestSign(context.get(), bytes.data(), &length, digest->data(), digest->size()) != 1
        || length != kSignatureSize)
        return fail(why, "La signature n'a pas pu être calculée.");
    std::ofstream out(signature, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
    out.close();
    if (!out)
        return fail(why, "Impossible d'écrire la signature " + shown(signature) + ".");
    return true;
}

bool verifyPackageSignature(const fs::path& package, const fs::path& signature,
    const std::string& publicKeyPem, std::string* why)
{
    if (!readKey(publicKeyPem, false))
        return fail(why, "La clé publique de vérification n'est pas une clé Ed25519 valide.");
    std::ifstream in(signature, std::ios::binary);
    if (!in)
        return fail(why, "La signature " + shown(signature) + " est absente.");
    // One byte more than a signature: a longer file is not a signature of ours.
    std::string bytes(kSignatureSize + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad() || static_cast<std::size_t>(in.gcount()) != kSignatureSize)
        return fail(why, "La signature " + shown(signature) + " est illisible.");
    bytes.resize(kSignatureSize);
    return verifyPackageSignatureBytes(package, bytes, publicKeyPem, why);
}

bool verifyPackageSignatureBytes(const fs::path& package, std::string_view signature,
    const std::string& publicKeyPem, std::string* why)
{
    if (!readKey(publicKeyPem, false))
        return fail(why, "La clé publique de vérification n'est pas une clé Ed25519 valide.");
    if (signature.size() != kSignatureSize)
        return fail(why, "La signature du fichier " + shown(package) + " est illisible.");
    const auto digest = packageDigest(package, why);
    if (!digest)
        return false;
    if (!verifyDigestSignature(*digest, signature, publicKeyPem, why))
        return fail(why, "La signature ne correspond pas au fichier " + shown(package) + ".");
    return true;
}

bool verifyDigestSignature(const PackageDigest& digest, std::string_view signature,
    const std::string& publicKeyPem, std::string* why)
{
    const Key key = readKey(publicKeyPem, false);
    if (!key)
        return fail(why, "La clé publique de vérification n'est pas une clé Ed25519 valide.");
    if (signature.size() != kSignatureSize)
        return fail(why, "La signature est illisible.");
    MdContext context(EVP_MD_CTX_new());
    if (!context
        || EVP_DigestVerifyInit_ex(
               context.get(), nullptr, nullptr, nullptr, nullptr, key.get(), nullptr)
            != 1)
        return fail(why, "La signature n'a pas pu être vérifiée.");
    if (EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
            kSignatureSize, digest.data(), digest.size())
        != 1)
        return fail(why, "La signature ne correspond pas.");
    return true;
}

} // namespace vex::vexinstall
