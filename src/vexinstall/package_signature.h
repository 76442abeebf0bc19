// Package signatures: the vendor publishes beside each package "<package>.sig", a detached
// Ed25519 signature over a short statement that names what the package is: its file name, the
// product version it installs and its SHA-256 digest. A signature therefore holds for that
// file under that name and for that version only: the bytes of another package served under the
// asked name, or an older package, do not pass.
//
// Signature file format (UTF-8 text, lines ending with one LF, nothing before or after):
//
//   vexcd-paquet 1
//   fichier instchrr14.exe
//   version 14.0.3
//   sha256 <the package's SHA-256 digest, 64 lower-case hexadecimal digits>
//   ed25519 <the signature, 128 lower-case hexadecimal digits>
//
// The statement is the first four lines, their line ends included; the last line is the Ed25519
// signature (RFC 8032, pure mode) of exactly those bytes. The file name is the package's own
// name, without folder (no "/", "\\" or control character, at most 255 bytes); the version is
// one to six numbers of at most nine digits each, joined by dots ("14.0.3"); versions compare
// number by number, a missing number counting as 0 ("14.0" equals "14.0.0"). The statement is
// checked byte for byte: any other line, order, spacing or letter case is refused, and so is the
// former format (64 raw bytes, the signature of the digest alone). A signature file is at most
// kSignatureFileLimit bytes.
//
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
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vex::vexinstall {

inline constexpr std::size_t kSignatureSize = 64; // the Ed25519 signature itself
inline constexpr std::size_t kSignatureFileLimit = 1024;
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

// What a signature says of its package.
struct PackageStatement {
    std::string fileName;
    std::string version;
    PackageDigest digest {};
};

// What the download centre expects of a package before it may run.
struct PackageExpectation {
    std::string fileName; // the name asked for (compared without regard to ASCII case)
    std::string announcedVersion; // the version service's; empty when it announced none
    std::string floorVersion; // the last version installed here; empty when none
};

// "<package>.sig": where the signature of a package lies.
std::filesystem::path signaturePathFor(const std::filesystem::path& package);

// True for a version as statements write it ("14.0.3").
bool isPackageVersion(std::string_view version);
// <0, 0 or >0 as `a` is older than, the same as or newer than `b` (both isPackageVersion).
int compareVersions(std::string_view a, std::string_view b);

// The four lines that are signed.
std::string statementText(const PackageStatement& statement);

// SHA-256 of the file, read in blocks; nothing when it cannot be read.
std::optional<PackageDigest> packageDigest(const std::filesystem::path& package, std::string* why);
// SHA-256 of what `read` gives (bytes read, 0 at the end, -1 on error), in blocks.
std::optional<PackageDigest> streamDigest(
    const std::function<long long(void* buffer, std::size_t size)>& read, std::string* why);

// Writes the signature of `package` for `version` (its statement names the package's own file
// name) to `signature`, replacing it. False, with the reason, when the version is not one, the
// package cannot be read, the key is not an Ed25519 private key or the file cannot be written.
bool signPackage(const std::filesystem::path& package, const std::filesystem::path& signature,
    const std::string& privateKeyPem, const std::string& version, std::string* why);

// The statement of a signature file's bytes, when they are in the format above and the
// signature of the statement holds against the key; else nothing, with the reason.
std::optional<PackageStatement> readSignedStatement(
    std::string_view signatureFile, const std::string& publicKeyPem, std::string* why);

// True when a signed statement fits the package: its digest is `digest`, its name the one
// expected, its version the announced one (when one was) and not older than the floor.
bool statementFits(const PackageStatement& statement, const PackageDigest& digest,
    const PackageExpectation& expected, std::string* why);

// Verifies the signature file `signature` of the file `package` for `expected` (its file name
// defaults to the package's own). The statement on success.
std::optional<PackageStatement> verifyPackageSignature(const std::filesystem::path& package,
    const std::filesystem::path& signature, const std::string& publicKeyPem,
    PackageExpectation expected, std::string* why);

} // namespace vex::vexinstall
