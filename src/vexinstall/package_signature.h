// Package signatures: the vendor publishes beside each package "<package>.sig", a detached
// Ed25519 signature over the SHA-256 digest of the package file.
//
// Signature file format: exactly 64 raw bytes, the Ed25519 signature (RFC 8032, pure mode) whose
// message is the 32-byte SHA-256 digest of the package. No header, no encoding, no line end.
// Keys are PEM: the private key as PKCS#8 ("BEGIN PRIVATE KEY"), the public key as
// SubjectPublicKeyInfo ("BEGIN PUBLIC KEY"), as `openssl genpkey -algorithm ed25519` and
// `openssl pkey -pubout` write them.
//
// The digest reads the file in blocks, so packages of any size are checked with flat memory.
// Texts given through `why` are in French: the download centre may show them.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vex::vexinstall {

inline constexpr std::size_t kSignatureSize = 64;
using PackageDigest = std::array<unsigned char, 32>;

// SHA-256 of bytes handed over piece by piece (a package as it arrives).
class PackageHasher {
public:
    PackageHasher();
    ~PackageHasher();
    PackageHasher(const PackageHasher&) = delete;
    PackageHasher& operator=(const PackageHasher&) = delete;
    // False when the digest is unavailable.
    bool update(const void* data, std::size_t size);
    std::optional<PackageDigest> finish();

private:
    void* context_;
    bool ok_;
};

// "<package>.sig": where the signature of a package lies.
std::filesystem::path signaturePathFor(const std::filesystem::path& package);

// SHA-256 of the file, read in blocks; nothing when it cannot be read.
std::optional<PackageDigest> packageDigest(const std::filesystem::path& package, std::string* why);

// Writes the signature of `package` to `signature` (replacing it). False, with the reason,
// when the package cannot be read, the key is not an Ed25519 private key or the file cannot
// be written.
bool signPackage(const std::filesystem::path& package, const std::filesystem::path& signature,
    const std::string& privateKeyPem, std::string* why);

// True only when `signature` holds a valid signature of `package` by the key: a missing or
// malformed signature file, a key that is not an Ed25519 public key, an unreadable package or a
// signature that does not match all give false, with the reason.
bool verifyPackageSignature(const std::filesystem::path& package,
    const std::filesystem::path& signature, const std::string& publicKeyPem, std::string* why);

// True only when `signature` is the key's signature of `digest` (a package's SHA-256).
bool verifyDigestSignature(const PackageDigest& digest, std::string_view signature,
    const std::string& publicKeyPem, std::string* why);

// The same with the signature's bytes at hand (fetched from the server beside the package).
bool verifyPackageSignatureBytes(const std::filesystem::path& package, std::string_view signature,
    const std::string& publicKeyPem, std::string* why);

} // namespace vex::vexinstall
