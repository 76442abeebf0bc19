/*
 * Loads the download centre's settings from the INI file beside the program and builds the server
 * addresses from them. The anonymous reader loads the file once, in its constructor. Each read
 * then either overwrites its target with a trimmed value or leaves it alone, so every Settings
 * field keeps its default unless the file gives a valid value. loadSettings reads the keys in turn
 * and drops a CA file or signing key that names a network share. It also turns a signing key given
 * as a file path into PEM text. Both address builders start from webAuthority.
 */
#include "vexinstall/settings.h"

#include "vexinstall/compiled_signing_key.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <SimpleIni.h>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

class IniReader {
public:
    explicit IniReader(const QString& file)
    {
        ini_.SetUnicode(true);
        ini_.SetMultiLine(true);
        // LoadFile returns a negative code on failure; loaded_ then stays false and every later
        // read leaves its value unchanged.
        loaded_ = ini_.LoadFile(QFile::encodeName(file).constData()) >= 0;
    }

    void read(const char* section, const char* key, QString& value) const
    {
        if (!loaded_)
            return;
        // A missing key returns the null default and keeps the value; a key that is present but
        // blank sets the value to an empty string.
        if (const char* text = ini_.GetValue(section, key, nullptr))
            value = QString::fromUtf8(text).trimmed();
    }

    template <typename Number>
    void read(
        const char* section, const char* key, Number& value, Number minimum, Number maximum) const
    {
        QString text;
        read(section, key, text);
        bool ok = false;
        // Text that is empty or not an integer, or a number outside [minimum, maximum], is
        // ignored: for a port, "70000" or "abc" both keep the default.
        const qlonglong number = text.toLongLong(&ok);
        if (ok && number >= minimum && number <= maximum)
            value = static_cast<Number>(number);
    }

private:
    CSimpleIniA ini_;
    bool loaded_ = false;
};

} // namespace

QString compiledSigningPublicKey()
{
    return QString::fromUtf8(kCompiledSigningPublicKey).trimmed();
}

QString Settings::webAuthority() const
{
    // For example, host "example.org" with port 8080 gives "example.org:8080", while port 80 gives
    // "example.org" alone.
    return webPort == 80 ? webHost : webHost + u':' + QString::number(webPort);
}

QString Settings::packageBaseAddress() const
{
    return u"http://"_s + webAuthority() + u"/sv/"_s;
}

QString Settings::versionServiceAddress(const QString& key, const QString& version) const
{
    // The key and label come from the product's descriptor: encoded so that a blank, "&" or
    // "#" in them cannot break or change the query (unchanged for ordinary values).
    return u"http://"_s + webAuthority() + u"/services/rq308_2009.asp?sousversion="_s
        + QString::fromLatin1(QUrl::toPercentEncoding(key + u'-' + version));
}

bool isNetworkPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    // Leading blanks are trimmed first, then any two leading separators count as a share path,
    // whether backslashes, slashes or a mix.
    return trimmed.startsWith(u"\\\\"_s) || trimmed.startsWith(u"//"_s)
        || trimmed.startsWith(u"\\/"_s) || trimmed.startsWith(u"/\\"_s);
}

QString Settings::signingPublicKeyPem(const QString& programFolder) const
{
    // Text that already starts as PEM is returned as it is; any other non-empty value is taken as
    // a file path.
    if (signingPublicKey.isEmpty() || signingPublicKey.startsWith(u"-----BEGIN"_s))
        return signingPublicKey;
    if (isNetworkPath(signingPublicKey))
        return {};
    QFile file(QDir(programFolder).filePath(signingPublicKey));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 64 KiB is read, so a longer file comes back cut short.
    return QString::fromUtf8(file.read(64 * 1024));
}

Settings loadSettings(const QString& programFolder)
{
    Settings settings;
    IniReader ini(QDir(programFolder).filePath(QString::fromUtf16(kSettingsFileName)));
    ini.read("web", "host", settings.webHost);
    ini.read("web", "port", settings.webPort, 1, 65535);
    ini.read("ftp", "host", settings.ftpHost);
    ini.read("ftp", "port", settings.ftpPort, 1, 65535);
    ini.read("ftp", "user", settings.ftpUser);
    ini.read("ftp", "password", settings.ftpPassword);
    ini.read("security", "ca_file", settings.caFile);
    if (isNetworkPath(settings.caFile))
        settings.caFile.clear();
    QString key;
    ini.read("security", "signing_public_key", key);
    if (!key.isEmpty()) {
        // The member is set first because signingPublicKeyPem reads it to find the text or path.
        settings.signingPublicKey = key;
        // A file that cannot be read leaves no key at all: never the compiled one in its place.
        settings.signingPublicKey = settings.signingPublicKeyPem(programFolder);
    }
    ini.read("network", "connect_timeout", settings.connectTimeoutSeconds, 1, 3600);
    ini.read("network", "stall_timeout", settings.stallTimeoutSeconds, 1, 3600);
    ini.read("network", "min_rate", settings.minimumRateBytesPerSecond, 1, 1 << 30);
    // The default is turned into MiB (4096) so that an absent or out-of-range value writes the
    // same byte count back; an accepted 512 becomes 512 << 20 bytes.
    std::int64_t megabytes = settings.maxPackageBytes >> 20;
    ini.read(
        "network", "max_package_size", megabytes, std::int64_t { 1 }, std::int64_t { 1 } << 24);
    settings.maxPackageBytes = megabytes << 20;
    ini.read("pages", "customer_space", settings.customerSpacePage);
    ini.read("pages", "terms_document", settings.termsDocument);
    return settings;
}

} // namespace vex::vexinstall
