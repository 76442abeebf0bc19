// The download centre's own settings, "vexinstall.ini" beside the program: where the vendor's
// servers are, how long to wait for them, and what to trust. Every default lives here.
#pragma once

#include <QString>

#include <cstdint>

namespace vex::vexinstall {

inline constexpr char16_t kSettingsFileName[] = u"vexinstall.ini";

// The vendor's public key named by the build option VEX_SIGNING_PUBLIC_KEY_FILE (PEM), empty
// when the build had none.
QString compiledSigningPublicKey();

// Shown instead of any download when no signing key is configured: nothing unsigned may run.
inline constexpr char16_t kCleSignatureAbsente[]
    = u"La clé publique de signature des paquets est absente : le téléchargement est refusé, "
      u"car aucun paquet ne peut être vérifié. Indiquez la clé dans le paramètre "
      u"« signing_public_key » du fichier vexinstall.ini.";

struct Settings {
    // [web]: the vendor web server of the version service and of the package folder "/sv/".
    QString webHost = QStringLiteral("www.vexcd.fr");
    int webPort = 80;
    // [ftp]: the vendor FTP server, explicit TLS.
    QString ftpHost = QStringLiteral("ftp.vexcd.fr");
    int ftpPort = 21;
    QString ftpUser = QStringLiteral("vex-ftp");
    QString ftpPassword = QStringLiteral("qa71zr93");
    // [security]: CA file that verifies the FTP server (empty: the system's store), and the
    // vendor's package-signing public key (PEM text, or the path of a PEM file; loadSettings
    // reads the file). Its default is the key compiled in at build time, empty when none was.
    // Neither is read from a network path ("\\server\..." or "//server/..."): opening it would
    // hand the administrator's credentials to that server. Such a CA file leaves the system's
    // store; such a key leaves no key at all (every download refused).
    QString caFile;
    QString signingPublicKey = compiledSigningPublicKey();
    // [network]: seconds to wait for a connection, and for any byte during a transfer.
    int connectTimeoutSeconds = 30;
    int stallTimeoutSeconds = 60;
    // [network] min_rate: a transfer slower than this (bytes per second) for the whole stall
    // time-out is cut.
    int minimumRateBytesPerSecond = 1024;
    // [network] max_package_size, in MiB: a package announced larger is refused. A package is
    // also refused when it would leave less than the margin free on the disk.
    std::int64_t maxPackageBytes = std::int64_t { 4096 } << 20;
    std::int64_t freeSpaceMarginBytes = std::int64_t { 256 } << 20;
    // [pages]: the customer-space page shown by the manual update procedure, and the terms
    // document that `install` opens.
    QString customerSpacePage = QStringLiteral("http://www.vexcd.fr/espace-client/");
    QString termsDocument = QStringLiteral("http://www.vexcd.fr/CGS-NORVANE-SOFTWARE-2021-03.pdf");

    // "host" or "host:port" when the port is not 80.
    QString webAuthority() const;
    // "http://" + authority + "/sv/": the package folder.
    QString packageBaseAddress() const;
    // The version service address for a query key and a version label.
    QString versionServiceAddress(const QString& key, const QString& version) const;
    // The signing key as PEM text: the value itself, or the content of the file it names
    // (relative paths from `programFolder`). Empty when unset or unreadable.
    QString signingPublicKeyPem(const QString& programFolder) const;
};

// "\\server\share\..." or "//server/share/...": a path that opening would send to a server.
bool isNetworkPath(const QString& path);

// The settings of "vexinstall.ini" in `programFolder`; a missing file, key or bad value keeps
// the default.
Settings loadSettings(const QString& programFolder);

} // namespace vex::vexinstall
