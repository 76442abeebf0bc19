// vexsign: the vendor's side of the package signatures checked by the download centre.
//
//   vexsign --key PRIVATE.pem --version VERSION PACKAGE...  writes PACKAGE.sig beside each
//                                                           package, for its own file name and
//                                                           that product version
//   vexsign --verify --pubkey PUBLIC.pem PACKAGE...         checks PACKAGE.sig of each package
//
// A signature file is a short signed statement: file name, version, SHA-256 digest, and the
// Ed25519 signature of those lines (src/vexinstall/package_signature.h has the format and the
// code). Exit status: 0 when every package was signed or verified, 1 when one was not, 2 on a
// usage error.
#include "vexinstall/openssl_start.h"
#include "vexinstall/package_signature.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage
    = "usage: vexsign --key PRIVATE.pem --version VERSION PACKAGE...\n"
      "       vexsign --verify --pubkey PUBLIC.pem PACKAGE...\n"
      "Signs each package into PACKAGE.sig, a statement of its file name, the product version\n"
      "it installs (14.0.3) and its SHA-256 digest, signed with Ed25519; or checks those\n"
      "signatures. Keys are PEM (openssl genpkey -algorithm ed25519).\n";

int usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "vexsign: %s\n", problem);
    std::fputs(kUsage, problem ? stderr : stdout);
    return problem ? 2 : 0;
}

bool readKeyFile(const std::string& path, std::string& pem)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // A PEM key is a few hundred bytes; anything far larger is not one.
    constexpr std::size_t kMaxKey = 64 * 1024;
    pem.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && pem.size() <= kMaxKey;
}

} // namespace

int main(int argc, char** argv)
{
    vex::vexinstall::startOpenSslWithoutConfiguration();
    bool verify = false;
    std::string keyPath;
    std::string version;
    std::vector<std::string> packages;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help")
            return usage(nullptr);
        if (arg == "--verify") {
            verify = true;
        } else if (arg == "--key" || arg == "--pubkey") {
            if (++i >= argc)
                return usage("a key file is expected after --key / --pubkey");
            keyPath = argv[i];
        } else if (arg == "--version") {
            if (++i >= argc)
                return usage("a version is expected after --version");
            version = argv[i];
        } else if (arg == "--") {
            for (++i; i < argc; ++i)
                packages.emplace_back(argv[i]);
        } else if (arg.starts_with("-")) {
            return usage("unknown option");
        } else {
            packages.emplace_back(arg);
        }
    }
    if (keyPath.empty())
        return usage("no key given");
    if (packages.empty())
        return usage("no package given");
    if (!verify && version.empty())
        return usage("no version given: --version VERSION names the product version signed for");
    if (verify && !version.empty())
        return usage("--version is for signing; --verify reads it from each signature");
    if (!verify && !vex::vexinstall::isPackageVersion(version))
        return usage("the version is one to six numbers joined by dots, as 14.0.3");

    std::string pem;
    if (!readKeyFile(keyPath, pem)) {
        std::fprintf(stderr, "vexsign: cannot read the key file %s\n", keyPath.c_str());
        return 1;
    }

    int status = 0;
    for (const std::string& package : packages) {
        const auto signature = vex::vexinstall::signaturePathFor(package);
        std::string why;
        std::optional<vex::vexinstall::PackageStatement> statement;
        const bool ok = verify
            ? (statement
                = vex::vexinstall::verifyPackageSignature(package, signature, pem, {}, &why))
                  .has_value()
            : vex::vexinstall::signPackage(package, signature, pem, version, &why);
        if (ok) {
            std::printf("%s: %s %s\n", package.c_str(),
                verify ? "signature valid for version" : "signed for version",
                verify ? statement->version.c_str() : version.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", package.c_str(), why.c_str());
            status = 1;
        }
    }
    std::fill(pem.begin(), pem.end(), '\0');
    return status;
}
