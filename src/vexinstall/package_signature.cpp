/*
 * Signs and verifies packages with Ed25519 through OpenSSL. A package is hashed with SHA-256 in
 * blocks, and its digest, file name and version form a four-line statement whose exact bytes the
 * key signs. signPackage writes that statement and appends an "ed25519" line holding the signature
 * in hexadecimal. verifyPackageSignature reads a .sig within the size limit and has
 * readSignedStatement parse it strictly and check the signature over all but its last line;
 * statementFits then compares the result with the package's own digest and the expected name and
 * versions. Every refusal reason goes through the optional `why` string.
 */
#include "vexinstall/package_signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <vector>

namespace vex::vexinstall {

namespace {

namespace fs = std::filesystem;

// Deleters for the unique_ptr aliases below, so each OpenSSL object is freed on every return path.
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

// Stores the reason only when the caller passed a string, and returns false so a bool function can
// `return fail(...)`; functions returning an optional call it and then return nullopt themselves.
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

// Parses a PEM private or public key from memory and keeps it only when it is Ed25519, so callers
// test just for null whether the text is unreadable or the key is of another type.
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

constexpr std::string_view kHeader = "vexcd-paquet 1\n";
constexpr std::string_view kHex = "0123456789abcdef";

// Lower-case, high nibble first: the byte 0x3c gives "3c", so 32 digest bytes give 64 digits and
// 64 signature bytes give 128.
std::string hex(const unsigned char* bytes, std::size_t size)
{
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
    }
    return text;
}

// Lower-case hexadecimal only, as statements write it.
template <std::size_t N> std::optional<std::array<unsigned char, N>> fromHex(std::string_view text)
{
    // Exactly two digits per byte; an upper-case letter is not in kHex and refuses the whole text.
    if (text.size() != 2 * N)
        return std::nullopt;
    std::array<unsigned char, N> bytes {};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t digit = kHex.find(text[i]);
        if (digit == std::string_view::npos)
            return std::nullopt;
        // Each digit shifts into the low nibble of its byte: for "a5", i = 0 leaves 0x0a and i = 1
        // gives 0xa0 | 5 = 0xa5.
        bytes[i / 2] = static_cast<unsigned char>(bytes[i / 2] << 4 | digit);
    }
    return bytes;
}

// A bare name: not empty, at most 255 bytes, not "." or "..", and without slash, backslash,
// control character or DEL, so a statement cannot name a path.
bool isFileName(std::string_view name)
{
    return !name.empty() && name.size() <= 255 && name != "." && name != ".."
        && std::none_of(name.begin(), name.end(), [](char c) {
               return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
           });
}

// Folds only A–Z; other bytes, UTF-8 included, stay unchanged.
std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// "name value\n" at the start of `text`: the value, and `text` moves past the line.
std::optional<std::string_view> takeLine(std::string_view& text, std::string_view name)
{
    // The name must be followed by one space: for "version", "version 14.0.3\n" gives "14.0.3"
    // while "versions 1\n" is refused, as is a last line without its LF.
    if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != ' ')
        return std::nullopt;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view value = text.substr(name.size() + 1, end - name.size() - 1);
    text.remove_prefix(end + 1);
    return value;
}

} // namespace

// The context is held as void* so the header needs no OpenSSL type; ok_ is false when allocation
// or SHA-256 initialisation fails.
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
    // ok_ is sticky: after one failure every later update and finish fail without touching the
    // context.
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
    // A context finishes once: ok_ goes false, so a second finish or a later update returns
    // failure.
    ok_ = false;
    return digest;
}

fs::path signaturePathFor(const fs::path& package)
{
    fs::path signature = package;
    // Appends rather than replaces: "instchrr14.exe" gives "instchrr14.exe.sig".
    signature += ".sig";
    return signature;
}

bool isPackageVersion(std::string_view version)
{
    int numbers = 0;
    while (true) {
        const std::size_t dot = version.find('.');
        const std::string_view number = version.substr(0, dot);
        // Each part needs one to nine digits, and at most six parts are allowed: "14.0.3" passes,
        // while "14..3", "14." and "" fail on an empty part. Nine digits keep each number within a
        // long for compareVersions.
        if (number.empty() || number.size() > 9
            || !std::all_of(
                number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (++numbers > 6)
            return false;
        if (dot == std::string_view::npos)
            return true;
        version.remove_prefix(dot + 1);
    }
}

int compareVersions(std::string_view a, std::string_view b)
{
    const auto next = [](std::string_view& text) {
        long value = 0;
        const std::size_t dot = text.find('.');
        const std::string_view number = text.substr(0, dot);
        // On an empty range from_chars leaves value at 0, which is how a missing number counts as
        // 0.
        std::from_chars(number.data(), number.data() + number.size(), value);
        text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
        return value;
    };
    // Runs until both texts are used up: "14.0" against "14.0.0" compares 14/14, 0/0, then 0/0 and
    // returns 0; "14.10" against "14.9" returns 1, numbers rather than texts being compared.
    while (!a.empty() || !b.empty()) {
        const long x = next(a);
        const long y = next(b);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::string statementText(const PackageStatement& statement)
{
    // Must equal byte for byte what readSignedStatement verifies: header, then the fichier,
    // version and sha256 lines, each ending with one LF.
    return std::string(kHeader) + "fichier " + statement.fileName + "\nversion " + statement.version
        + "\nsha256 " + hex(statement.digest.data(), statement.digest.size()) + '\n';
}

std::optional<PackageDigest> streamDigest(
    const std::function<long long(void* buffer, std::size_t size)>& read, std::string* why)
{
    PackageHasher hasher;
    // One 256 KiB block, reused for every read, keeps memory flat whatever the package size.
    std::vector<char> block(256 * 1024);
    for (;;) {
        const long long count = read(block.data(), block.size());
        if (count < 0) {
            fail(why, "Erreur de lecture du paquet.");
            return std::nullopt;
        }
        if (count == 0)
            break;
        if (!hasher.update(block.data(), static_cast<std::size_t>(count))) {
            fail(why, "Empreinte SHA-256 indisponible.");
            return std::nullopt;
        }
    }
    const auto digest = hasher.finish();
    if (!digest)
        fail(why, "Empreinte SHA-256 indisponible.");
    return digest;
}

std::optional<PackageDigest> packageDigest(const fs::path& package, std::string* why)
{
    std::ifstream in(package, std::ios::binary);
    // The directory check refuses a folder even where the stream can open one.
    if (!in || fs::is_directory(package)) {
        fail(why, "Impossible de lire le fichier " + shown(package) + ".");
        return std::nullopt;
    }
    const auto digest = streamDigest(
        [&in](void* buffer, std::size_t size) -> long long {
            in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
            // At the end, read sets eof and fail while gcount still holds the partial block; the
            // next call reads nothing and returns 0, which ends the loop. Only badbit counts as an
            // error.
            return in.bad() ? -1 : static_cast<long long>(in.gcount());
        },
        why);
    // Replaces the generic read error with one naming the file; a hashing failure keeps its own
    // text.
    if (!digest && in.bad())
        fail(why, "Erreur de lecture du fichier " + shown(package) + ".");
    return digest;
}

bool signPackage(const fs::path& package, const fs::path& signature,
    const std::string& privateKeyPem, const std::string& version, std::string* why)
{
    // Key, version and name are checked before the package is read, so a bad argument costs no
    // hashing.
    const Key key = readKey(privateKeyPem, true);
    if (!key)
        return fail(why, "La clé de signature n'est pas une clé privée Ed25519 valide.");
    if (!isPackageVersion(version))
        return fail(
            why, "« " + version + " » n'est pas un numéro de version (par exemple 14.0.3).");
    const std::string name = package.filename().string();
    if (!isFileName(name))
        return fail(why, "Le nom du fichier " + shown(package) + " ne peut pas être signé.");
    const auto digest = packageDigest(package, why);
    if (!digest)
        return false;
    const std::string statement = statementText({ name, version, *digest });
    MdContext context(EVP_MD_CTX_new());
    std::array<unsigned char, kSignatureSize> bytes {};
    std::size_t length = bytes.size();
    // Ed25519 signs in one shot with no separate digest, hence the null digest name and a single
    // EVP_DigestSign; 64 bytes are required so the file holds the 128 digits the reader expects.
    if (!context
        || EVP_DigestSignInit_ex(
               context.get(), nullptr, nullptr, nullptr, nullptr, key.get(), nullptr)
            != 1
        || EVP_DigestSign(context.get(), bytes.data(), &length,
               reinterpret_cast<const unsigned char*>(statement.data()), statement.size())
            != 1
        || length != kSignatureSize)
        return fail(why, "La signature n'a pas pu être calculée.");
    const std::string file = statement + "ed25519 " + hex(bytes.data(), bytes.size()) + '\n';
    std::ofstream out(signature, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    // Closing before the test lets a flush failure show, as well as an open or write failure.
    out.close();
    if (!out)
        return fail(why, "Impossible d'écrire la signature " + shown(signature) + ".");
    return true;
}

std::optional<PackageStatement> readSignedStatement(
    std::string_view signatureFile, const std::string& publicKeyPem, std::string* why)
{
    const Key key = readKey(publicKeyPem, false);
    if (!key) {
        fail(why, "La clé publique de vérification n'est pas une clé Ed25519 valide.");
        return std::nullopt;
    }
    // Exactly 64 bytes without the header are taken for the former raw-signature format and
    // refused with their own reason.
    if (signatureFile.size() == kSignatureSize && !signatureFile.starts_with(kHeader)) {
        fail(why,
            "La signature est de l'ancien format, qui ne dit ni le nom du paquet ni sa version : "
            "elle n'est plus acceptée.");
        return std::nullopt;
    }
    std::string_view rest = signatureFile;
    PackageStatement statement;
    std::optional<std::string_view> name, version, digest, signature;
    // Within the limit, the header, then the four named lines in this order and nothing after; the
    // comma expression drops the header before the first takeLine, and any mismatch leaves `read`
    // false.
    const bool read = signatureFile.size() <= kSignatureFileLimit && rest.starts_with(kHeader)
        && (rest.remove_prefix(kHeader.size()), name = takeLine(rest, "fichier"))
        && (version = takeLine(rest, "version")) && (digest = takeLine(rest, "sha256"))
        && (signature = takeLine(rest, "ed25519")) && rest.empty();
    // fromHex also checks the lengths: 64 digits for the digest, 128 for the signature.
    const auto digestBytes = read ? fromHex<32>(*digest) : std::nullopt;
    const auto signatureBytes = read ? fromHex<kSignatureSize>(*signature) : std::nullopt;
    // `read` is tested first, so *name and *version are dereferenced only when parsing set them.
    if (!read || !isFileName(*name) || !isPackageVersion(*version) || !digestBytes
        || !signatureBytes) {
        fail(why, "La signature est illisible.");
        return std::nullopt;
    }
    // All but the last line, whose size is now fixed: "ed25519 " (8) + 128 digits + LF (1) = 137.
    // Because these exact bytes are verified, any change of spacing, case or order fails.
    const std::string_view signed_
        = signatureFile.substr(0, signatureFile.size() - (2 * kSignatureSize + 9));
    MdContext context(EVP_MD_CTX_new());
    if (!context
        || EVP_DigestVerifyInit_ex(
               context.get(), nullptr, nullptr, nullptr, nullptr, key.get(), nullptr)
            != 1) {
        fail(why, "La signature n'a pas pu être vérifiée.");
        return std::nullopt;
    }
    if (EVP_DigestVerify(context.get(), signatureBytes->data(), signatureBytes->size(),
            reinterpret_cast<const unsigned char*>(signed_.data()), signed_.size())
        != 1) {
        fail(why, "La signature ne correspond pas.");
        return std::nullopt;
    }
    // Copied out only after the signature holds; the views point into the caller's buffer.
    statement.fileName = std::string(*name);
    statement.version = std::string(*version);
    statement.digest = *digestBytes;
    return statement;
}

bool statementFits(const PackageStatement& statement, const PackageDigest& digest,
    const PackageExpectation& expected, std::string* why)
{
    // Case is ignored for ASCII only: "INSTCHRR14.EXE" fits a statement naming "instchrr14.exe".
    if (lowerAscii(statement.fileName) != lowerAscii(expected.fileName))
        return fail(why,
            "La signature a été faite pour le fichier « " + statement.fileName
                + " », et non pour « " + expected.fileName + " ».");
    if (statement.digest != digest)
        return fail(why, "La signature ne correspond pas.");
    // An announced version that is not valid refuses too; equality goes by compareVersions, so
    // "14.0" fits "14.0.0".
    if (!expected.announcedVersion.empty()
        && (!isPackageVersion(expected.announcedVersion)
            || compareVersions(statement.version, expected.announcedVersion) != 0))
        return fail(why,
            "La signature a été faite pour la version " + statement.version
                + ", alors que le service de version annonce la version "
                + expected.announcedVersion + ".");
    // An invalid floor is ignored; a valid one refuses only an older statement, so reinstalling
    // the same version passes.
    if (!expected.floorVersion.empty() && isPackageVersion(expected.floorVersion)
        && compareVersions(statement.version, expected.floorVersion) < 0)
        return fail(why,
            "Le paquet installe la version " + statement.version + ", plus ancienne que la version "
                + expected.floorVersion
                + " déjà installée : le retour à une version antérieure est refusé.");
    return true;
}

std::optional<PackageStatement> verifyPackageSignature(const fs::path& package,
    const fs::path& signature, const std::string& publicKeyPem, PackageExpectation expected,
    std::string* why)
{
    // Checked first so a bad key is reported before any file is opened; readSignedStatement parses
    // it again.
    if (!readKey(publicKeyPem, false)) {
        fail(why, "La clé publique de vérification n'est pas une clé Ed25519 valide.");
        return std::nullopt;
    }
    std::ifstream in(signature, std::ios::binary);
    if (!in) {
        fail(why, "La signature " + shown(signature) + " est absente.");
        return std::nullopt;
    }
    // One byte more than the limit: a longer file is not a signature of ours.
    std::string bytes(kSignatureFileLimit + 1, '\0');
    // A short file sets eof and fail, which is not an error; only badbit is, and gcount then trims
    // the buffer. An oversized file arrives longer than the limit and is refused.
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        fail(why, "La signature " + shown(signature) + " est illisible.");
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    auto statement = readSignedStatement(bytes, publicKeyPem, why);
    if (!statement)
        return std::nullopt;
    // The package is hashed only once its signature holds.
    const auto digest = packageDigest(package, why);
    if (!digest)
        return std::nullopt;
    if (expected.fileName.empty())
        expected.fileName = package.filename().string();
    if (!statementFits(*statement, *digest, expected, why)) {
        // This exact text comes here only from statementFits' digest check; it is rewritten to
        // name the file.
        if (why && *why == "La signature ne correspond pas.")
            *why = "La signature ne correspond pas au fichier " + shown(package) + ".";
        return std::nullopt;
    }
    return statement;
}

} // namespace vex::vexinstall
