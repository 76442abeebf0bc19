// The proxy settings file "wssntconfig.ini" and the system proxy, on real files; the system's
// proxy list as Windows gives it comes from a platform that reports a chosen one.
#include "as_nobody.h"
#include "common/ProxySettings.h"
#include "common/SimpleCrypt.h"
#include "files.h"
#include "test_environment.h"
#include "test_platform.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace vex::common;
namespace platform = vex::platform;
namespace fs = std::filesystem;

namespace {

// A recognisable password, searched for in the file and in the log to show that it never appears
// in clear.
constexpr char kMotDePasse[] = "Pw-7f3!secret";

QString qs(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

void ecrire(const fs::path& path, const std::string& text)
{
    // Binary mode keeps CR, LF and NUL bytes exactly as each case writes them.
    std::ofstream(path, std::ios::binary) << text;
}

// The enciphered hex form TSimpleCrypt gives for a value, used to predict what the settings file
// must hold.
QString chiffre(const QString& plain)
{
    TSimpleCrypt c;
    c.Crypter(plain);
    return c.ResultAsHex();
}

// A platform whose user proxy configuration is the one a Windows system could report.
class PlateformeProxy final : public vex::test::TestPlatform {
public:
    explicit PlateformeProxy(platform::SystemProxyConfig config)
    {
        // Only the user's configuration is replaced, with the same value returned on each call;
        // every other platform answer stays the one TestPlatform gives.
        userProxyConfig = [config] { return config; };
    }
};

// A configuration in which only the proxy string is set.
platform::SystemProxyConfig manuel(const QString& proxy)
{
    platform::SystemProxyConfig config;
    config.proxy = proxy.toStdU16String();
    return config;
}

// The program folder "media" and the log entries, one "[context] text" line each, for one test.
class ProxySettings : public ::testing::Test {
protected:
    void SetUp() override { dossier_ = vex::test::makeFolder("media"); }
    // Each place points at the test folder and appends each logged line to log_ as "[context]
    // text" with CRLF, so tests can search for exact lines. A platform can be passed instead of
    // the current one.
    ProxySettingsPlace place(platform::Platform& plateforme = platform::current())
    {
        return { qs(dossier_), plateforme, [this](const QString& contexte, const QString& texte) {
                    log_ += (u'[' + contexte + u"] "_s + texte + u"\r\n"_s).toStdString();
                } };
    }
    fs::path ini() const { return dossier_ / "wssntconfig.ini"; }
    const std::string& log() const { return log_; }

    fs::path dossier_;
    std::string log_;
};

// A complete custom, activated setting with a non-ASCII host, so a round trip checks text encoding
// as well as ciphering.
TProxyData personnalise()
{
    TProxyData data;
    data.Host = u"proxy.académie.fr"_s;
    data.Port = 3128;
    data.UserName = u"jean"_s;
    data.Password = QString::fromLatin1(kMotDePasse);
    data.Activated = true;
    data.Custom = true;
    return data;
}

} // namespace

TEST_F(ProxySettings, CustomSettingsGoBackAndForthEnciphered)
{
    SaveProxyConfiguration(personnalise(), place());
    const std::string text = vex::test::readFile(ini());
    // The password must not appear in clear, and its stored line must be exactly the enciphered
    // form followed by CRLF.
    EXPECT_EQ(text.find(kMotDePasse), std::string::npos);
    EXPECT_NE(text.find("proxy_password=" + chiffre(QString::fromLatin1(kMotDePasse)).toStdString()
                  + "\r\n"),
        std::string::npos)
        << text;
    // ReadDataFromConfig returns the stored text unchanged, so proxy_active is seen as TRUE
    // enciphered.
    EXPECT_EQ(ReadDataFromConfig(u"proxy_active"_s, place()), chiffre(u"TRUE"_s));
    EXPECT_TRUE(HasCustomProxyConfig(place()));

    TProxyData lu;
    // Port starts at 1, so the read has to overwrite it.
    lu.Port = 1;
    GetProxyConfiguration(lu, place());
    EXPECT_TRUE(lu.Custom);
    EXPECT_TRUE(lu.Activated);
    EXPECT_EQ(lu.Host, u"proxy.académie.fr"_s);
    EXPECT_EQ(lu.Port, 3128);
    EXPECT_EQ(lu.UserName, u"jean"_s);
    EXPECT_EQ(lu.Password, QString::fromLatin1(kMotDePasse));
    EXPECT_NE(log().find("[GetProxyConfiguration] Des informations de proxy personnalisées ont "
                         "été trouvées dans le fichier de configuration…\r\n"),
        std::string::npos)
        << log();
}

// Each row writes only the listed keys, enciphered, to a fresh file. The port falls back to 80
// when it is absent or not a number, and only the word true, in any letter case, activates the
// proxy.
TEST_F(ProxySettings, StoredValuesAsTheyAreRead)
{
    const struct {
        std::map<QString, QString> plain; // stored enciphered; others absent
        int port;
        bool activated;
    } cases[] = {
        { { { u"proxy_serveur"_s, u"p"_s }, { u"proxy_active"_s, u"TRUE"_s } }, 80, true },
        { { { u"proxy_serveur"_s, u"p"_s }, { u"proxy_active"_s, u"True"_s } }, 80, true },
        { { { u"proxy_serveur"_s, u"p"_s }, { u"proxy_active"_s, u"true"_s } }, 80, true },
        { { { u"proxy_serveur"_s, u"p"_s }, { u"proxy_active"_s, u"yes"_s } }, 80, false },
        { { { u"proxy_serveur"_s, u"p"_s }, { u"proxy_port"_s, u"8080"_s } }, 8080, false },
        { { { u"proxy_serveur"_s, u"p"_s }, { u"proxy_port"_s, u"80a"_s } }, 80, false },
        { { { u"proxy_serveur"_s, QString() } }, 80, false }, // empty host is still custom
    };
    for (const auto& c : cases) {
        fs::remove(ini());
        for (const auto& [key, value] : c.plain)
            WriteCryptedDataToConfig(key, value, place());
        TProxyData lu;
        GetProxyConfiguration(lu, place());
        EXPECT_TRUE(lu.Custom);
        EXPECT_EQ(lu.Port, c.port);
        EXPECT_EQ(lu.Activated, c.activated);
        EXPECT_EQ(lu.Host, c.plain.at(u"proxy_serveur"_s));
    }
}

TEST_F(ProxySettings, NoCustomSettings)
{
    // A missing file, a host of NONE, and a key outside [CONFIGPROXY] all mean there is no custom
    // setting.
    const std::string files[] = {
        "", // no file
        "[CONFIGPROXY]\r\nproxy_serveur=NONE\r\n",
        "[AUTRE]\r\nproxy_serveur=41\r\n",
    };
    for (const std::string& file : files) {
        fs::remove(ini());
        if (!file.empty())
            ecrire(ini(), file);
        EXPECT_FALSE(HasCustomProxyConfig(place())) << file;
    }
    ecrire(ini(), "[configproxy]\r\nPROXY_SERVEUR=41\r\n"); // names ignore case
    EXPECT_TRUE(HasCustomProxyConfig(place()));
}

TEST_F(ProxySettings, MissingOrUnreadableFileIsLogged)
{
    // A missing file reads as an empty value and logs its full path. A directory in the file's
    // place is logged as unreadable and does not throw.
    EXPECT_EQ(ReadDataFromConfig(u"proxy_port"_s, place()), QString());
    EXPECT_NE(log().find("[ReadDataFromConfig] Fichier " + (dossier_ / "wssntconfig.ini").string()
                  + " inexistant.\r\n"),
        std::string::npos)
        << log();

    fs::create_directory(ini()); // there, but not a file that can be read
    EXPECT_FALSE(HasCustomProxyConfig(place()));
    EXPECT_NE(
        log().find(
            "[HasCustomProxyConfig] Impossible de lire la config proxy dans le fichier INI !"),
        std::string::npos)
        << log();
}

TEST_F(ProxySettings, GarbledValuesReadWithoutFailing)
{
    // Values that do not decipher into anything sensible still read without throwing: the port
    // falls back to 80, proxy_active is not true, and an empty username stays empty.
    ecrire(ini(),
        "[CONFIGPROXY]\r\nproxy_serveur=ZZ!?1\r\nproxy_port=ABC\r\nproxy_active=0\r\n"
        "proxy_username=\r\n");
    TProxyData lu;
    ASSERT_NO_THROW(GetProxyConfiguration(lu, place()));
    EXPECT_TRUE(lu.Custom);
    EXPECT_EQ(lu.Host.size(), 2);
    EXPECT_EQ(lu.Port, 80);
    EXPECT_FALSE(lu.Activated);
    EXPECT_EQ(lu.UserName, QString());
}

TEST_F(ProxySettings, WritesKeepEverythingElseOfTheFile)
{
    const std::string before = "; réglages du poste\r\n"
                               "[GENERAL]\r\n"
                               "langue=fr\r\n"
                               "\r\n"
                               "[CONFIGPROXY]\r\n"
                               "; garder\r\n"
                               "autre=1\r\n"
                               "\r\n"
                               "; fin du fichier\r\n";
    ecrire(ini(), before);
    SaveProxyConfiguration(personnalise(), place());
    // Saving twice must leave one copy of each key and of the closing comment, and the proxy keys
    // go into the existing [CONFIGPROXY] section.
    SaveProxyConfiguration(personnalise(), place()); // twice: nothing piles up
    const std::string custom = vex::test::readFile(ini());
    EXPECT_TRUE(custom.ends_with("\r\n\r\n; fin du fichier\r\n")) << custom;
    EXPECT_EQ(custom.find("; fin"), custom.rfind("; fin")) << custom;
    for (const char* kept : { "; réglages du poste\r\n", "[GENERAL]\r\nlangue=fr\r\n",
             "; garder\r\nautre=1\r\n", "proxy_serveur=", "proxy_port=", "proxy_username=",
             "proxy_password=", "proxy_active=" })
        EXPECT_NE(custom.find(kept), std::string::npos) << kept << "\n" << custom;

    // Saving a non-custom setting removes every proxy_ key but keeps the section, its other key
    // and all the comments.
    TProxyData automatique = personnalise();
    automatique.Custom = false;
    SaveProxyConfiguration(automatique, place());
    const std::string after = vex::test::readFile(ini());
    EXPECT_TRUE(after.ends_with("autre=1\r\n\r\n; fin du fichier\r\n")) << after;
    EXPECT_EQ(after.find("proxy_"), std::string::npos) << after;
    for (const char* kept : { "; réglages du poste\r\n", "[GENERAL]\r\nlangue=fr\r\n",
             "[CONFIGPROXY]\r\n", "; garder\r\nautre=1\r\n" })
        EXPECT_NE(after.find(kept), std::string::npos) << kept << "\n" << after;
    EXPECT_FALSE(HasCustomProxyConfig(place()));

    fs::remove(ini());
    SaveProxyConfiguration(automatique, place()); // nothing to remove: no file is made
    EXPECT_FALSE(fs::exists(ini()));
}

TEST_F(ProxySettings, AFileOfCommentsOnlyKeepsThem)
{
    // A file with no section gets a [CONFIGPROXY] section after its comments, which stay first,
    // and a second save gives the identical file.
    ecrire(ini(), "; poste de la salle 12\r\n# ne pas effacer\r\n");
    SaveProxyConfiguration(personnalise(), place());
    const std::string text = vex::test::readFile(ini());
    EXPECT_TRUE(text.starts_with("; poste de la salle 12\r\n# ne pas effacer\r\n")) << text;
    EXPECT_NE(text.find("[CONFIGPROXY]\r\n"), std::string::npos) << text;
    SaveProxyConfiguration(personnalise(), place());
    EXPECT_EQ(vex::test::readFile(ini()), text); // stable: nothing piles up
    EXPECT_TRUE(HasCustomProxyConfig(place()));
}

// A NUL byte ended the reading of the file: what followed it was unseen, and a value written
// then was lost while the write reported success.
TEST_F(ProxySettings, ANulByteHidesNothingThatFollowsIt)
{
    using namespace std::string_literals;
    // NUL bytes inside a comment and inside a value do not end the reading, so the section and
    // proxy_serveur after them are still found.
    ecrire(ini(), "; poste\0 12\r\n[CONFIGPROXY]\r\nproxy_port=\0\r\nproxy_serveur=41\r\n"s);
    EXPECT_TRUE(HasCustomProxyConfig(place()));
    EXPECT_EQ(ReadDataFromConfig(u"proxy_serveur"_s, place()), u"41"_s);

    ecrire(ini(), ";\x01\0\x01\0\0\0\0\x0f"s + "ale\xff\n"s); // the file that showed it
    // A value written into such a file must read back deciphered.
    WriteCryptedDataToConfig(u"proxy_serveur"_s, u"p"_s, place());
    EXPECT_EQ(ReadCryptedDataFromConfig(u"proxy_serveur"_s, place()), u"p"_s);
}

// The file is shared with Windows programs: it is read as the system's profile functions read it.
TEST_F(ProxySettings, LinesReadAsTheSystemsProfileFunctionsReadThem)
{
    using namespace std::string_literals;
    // Besides the inline notes: the first of duplicate keys wins, only the first section of that
    // name is searched, blanks around "=" and quotes around the value are dropped, and a NUL ends
    // a value.
    const struct {
        std::string file;
        QString server; // proxy_serveur of [CONFIGPROXY] as stored
    } cases[] = {
        { "[CONFIGPROXY]\r\n[\r\nproxy_serveur=41\r\n", u"41"_s }, // an unclosed "[" is one line
        { "[CONFIGPROXY]\r\n; note\rproxy_serveur=41\r\n", QString() }, // a lone CR ends no line
        { "[CONFIGPROXY]\r\nproxy_serveur=41\r\nproxy_serveur=42\r\n", u"41"_s },
        { "[CONFIGPROXY]\r\nproxy_serveur=41\r\n[CONFIGPROXY]\r\nproxy_serveur=42\r\n", u"41"_s },
        { "[CONFIGPROXY]\r\n[AUTRE]\r\n[configproxy]\r\nproxy_serveur=42\r\n", QString() },
        { "[CONFIGPROXY]\r\nproxy_serveur = \"41\" \r\n", u"41"_s },
        { "[CONFIGPROXY]\r\nproxy_serveur=41\0 42\r\n"s, u"41"_s },
    };
    for (const auto& c : cases) {
        ecrire(ini(), c.file);
        EXPECT_EQ(ReadDataFromConfig(u"proxy_serveur"_s, place()), c.server) << c.file;
    }
}

// A write replaces, adds or removes the key's own line and leaves every other byte as it was.
TEST_F(ProxySettings, AWriteChangesOnlyItsOwnLine)
{
    using namespace std::string_literals;
    // The expected line for proxy_port written as 8080, enciphered and ended by CRLF.
    const std::string port = "proxy_port=" + chiffre(u"8080"_s).toStdString() + "\r\n";
    // A present key is replaced in place. A new key goes after the section's last key line, ahead
    // of a blank line. When no section is found, a new one is appended after a blank line, and a
    // file without a final line break first gets one; in the fifth row this completes a trailing
    // CR. A removal keeps the file's own LF endings.
    const struct {
        std::string before;
        bool erase; // proxy_port removed, else written "8080"
        std::string after;
    } cases[] = {
        { "; poste\r\n[GENERAL]\r\nlangue = fr\r\n[CONFIGPROXY] ; salle 12\r\nproxy_port=1\r\n; "
          "fin",
            false,
            "; poste\r\n[GENERAL]\r\nlangue = fr\r\n[CONFIGPROXY] ; salle 12\r\n" + port
                + "; fin" },
        { "[CONFIGPROXY]\r\nproxy_serveur=41\r\n\r\n; fin\r\n[AUTRE]\r\nx=1", false,
            "[CONFIGPROXY]\r\nproxy_serveur=41\r\n" + port + "\r\n; fin\r\n[AUTRE]\r\nx=1" },
        { "[CONFIGPROXY]\r\n; t\rproxy_active=42\r\nx\0y=1\n"s, false,
            "[CONFIGPROXY]\r\n; t\rproxy_active=42\r\nx\0y=1\n"s + port },
        { "[x\r\nproxy_serveur=41\r\n\r\n; t\rproxy_active=42", false,
            "[x\r\nproxy_serveur=41\r\n\r\n; t\rproxy_active=42\r\n\r\n[CONFIGPROXY]\r\n" + port },
        { "#\r\0\0[\0\0\r"s, false, "#\r\0\0[\0\0\r\n\r\n[CONFIGPROXY]\r\n"s + port },
        { "[CONFIGPROXY]\r\n; salle 12\r\nproxy_port=1\r\nproxy_serveur=41\r\n", true,
            "[CONFIGPROXY]\r\n; salle 12\r\nproxy_serveur=41\r\n" },
        { "[CONFIGPROXY]\nproxy_serveur=41\nproxy_port=1", true,
            "[CONFIGPROXY]\nproxy_serveur=41\n" },
    };
    for (const auto& c : cases) {
        ecrire(ini(), c.before);
        if (c.erase)
            DeleteDataFromConfig(u"proxy_port"_s, place());
        else
            WriteCryptedDataToConfig(u"proxy_port"_s, u"8080"_s, place());
        EXPECT_EQ(vex::test::readFile(ini()), c.after) << c.before;
    }
}

// Two files the fuzzer made: a value written was not read back behind an unclosed "[" and
// NUL bytes, and a key hidden behind a lone CR came into [CONFIGPROXY] when another was written.
TEST_F(ProxySettings, FuzzedFilesReadBackAndKeepTheOtherKeys)
{
    using namespace std::string_literals;
    const struct {
        std::string file;
        QString key;
        QString value;
    } cases[] = {
        { "#\r\0\0\0\0\0\0\0\0\0\0\0[\0\0\0\0\r"s, u"proxy_username"_s, QString(QChar(u'\0')) },
        { "[9Gi080\x01[9G\r\n; tr1itrai080\x01[9G\r\n; t\r\x03me\x88\r\0\xd0`\0\0sse\x01"
          "[CONFIGPROXY]\r\nproxy_serveur=374A79817A\n\r\n; t\rproxy_active=\x99"
          "F24\n\r\n; tr[9Gi087\x01\"8ke \x03mot0\x01[\x03"
          "9me\x88\r\0 deasse\x01["s,
            u"proxy_port"_s, QString::fromLatin1("8ptPd=1B7\0\0\0Q5"s) },
    };
    // Every other key is read raw before the write and must read the same after it, so the write
    // cannot have moved lines into or out of [CONFIGPROXY]; values holding NUL characters must
    // also come back whole.
    const QString keys[] = { u"proxy_serveur"_s, u"proxy_port"_s, u"proxy_username"_s,
        u"proxy_password"_s, u"proxy_active"_s };
    for (const auto& c : cases) {
        ecrire(ini(), c.file);
        std::map<QString, QString> others;
        for (const QString& key : keys)
            if (key != c.key)
                others[key] = ReadDataFromConfig(key, place());
        WriteCryptedDataToConfig(c.key, c.value, place());
        EXPECT_EQ(ReadCryptedDataFromConfig(c.key, place()), c.value);
        for (const auto& [key, value] : others)
            EXPECT_EQ(ReadDataFromConfig(key, place()), value) << key.toStdString();
    }
}

TEST_F(ProxySettings, AFileThatCannotBeWrittenRaises)
{
    ecrire(dossier_ / "fichier", "x");
    // The place's folder is a plain file, so wssntconfig.ini cannot be made there and the save
    // throws EIniFileException.
    const ProxySettingsPlace fichier { qs(dossier_ / "fichier"), platform::current(), {} };
    EXPECT_THROW(SaveProxyConfiguration(personnalise(), fichier), EIniFileException);
}

// --- a read-only settings file, for a user who may not write it ---

TEST(ProxySansDroits, AReadOnlyFileRaises)
{
    const fs::path dossier = vex::test::makeFolder("media");
    fs::permissions(dossier, fs::perms::all); // the folder would let a rename through
    const fs::path ini = dossier / "wssntconfig.ini";
    const std::string before = "[CONFIGPROXY]\r\nproxy_serveur=NONE\r\n";
    ecrire(ini, before);
    // The file is read-only for everyone, so the save run as nobody must raise, and the file must
    // keep its exact bytes.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // The outcome comes back from the child process as a RESULT line of text, raised or saved.
    const std::optional<std::string> sortie = vex::test::runAsNobody([&] {
        try {
            SaveProxyConfiguration(personnalise(), { qs(dossier), platform::current(), {} });
            return std::string("RESULT=saved\n");
        } catch (const EIniFileException& e) {
            return "RESULT=raised " + e.Message().toStdString() + "\n";
        }
    });
    // Where no child can run as nobody, the test is skipped and does not fail.
    if (!sortie)
        GTEST_SKIP() << "cannot run a child process as nobody here";
    const QString out = QString::fromStdString(*sortie);
    EXPECT_TRUE(out.contains(u"RESULT=raised Impossible d'écrire dans le fichier "_s))
        << out.toStdString();
    EXPECT_EQ(vex::test::readFile(ini), before);
}

// --- the system's proxy ---

TEST_F(ProxySettings, SystemProxyListsAsWindowsGivesThem)
{
    // A bare host:port is taken as it is. Among protocol=host:port entries split by ";", only
    // http, in any case, is taken. Credentials come after "@" as user or user:password, and a
    // password keeps everything after its first ":". More than one "@" drops both the credentials
    // and the port. A port that is not a number gives 80, and only the empty list turns the proxy
    // off.
    const struct {
        QString list;
        QString host;
        int port;
        QString user;
        QString password;
        bool activated;
    } cases[] = {
        { u"proxy.local:3128"_s, u"proxy.local"_s, 3128, {}, {}, true },
        { u"http=p1:8080;https=p2:8443"_s, u"p1"_s, 8080, {}, {}, true },
        { u"https=p2:8443;HTTP=p1:8080"_s, u"p1"_s, 8080, {}, {}, true },
        { u"ftp=p3:21;https=p2:8443"_s, QString(), 80, {}, {}, true },
        { u"http=p1:8080"_s, u"p1"_s, 8080, {}, {}, true }, // one entry, no ";"
        { u"p1:8080@jean:s3cr3t"_s, u"p1"_s, 8080, u"jean"_s, u"s3cr3t"_s, true },
        { u"p1:8080@jean"_s, u"p1"_s, 8080, u"jean"_s, {}, true },
        { u"p1:8080@jean:a=b"_s, u"p1"_s, 8080, u"jean"_s, u"a=b"_s, true }, // "=" in a password
        { u"http=p1:8080@jean:a=b"_s, u"p1"_s, 8080, u"jean"_s, u"a=b"_s, true },
        { u"p1:8080@a@b"_s, u"p1"_s, 80, {}, {}, true }, // three pieces: no credentials
        { u"p1"_s, u"p1"_s, 80, {}, {}, true },
        { u"p1:80a"_s, u"p1"_s, 80, {}, {}, true },
        { QString(), QString(), 80, {}, {}, false },
    };
    for (const auto& c : cases) {
        PlateformeProxy plateforme(manuel(c.list));
        TProxyData data;
        // Host starts stale, so each row shows that it is overwritten, even with an empty value.
        data.Host = u"stale"_s;
        GetSystemProxyInfo(QString(), data, place(plateforme));
        const std::string what = c.list.toStdString();
        EXPECT_EQ(data.Host, c.host) << what;
        EXPECT_EQ(data.Port, c.port) << what;
        EXPECT_EQ(data.UserName, c.user) << what;
        EXPECT_EQ(data.Password, c.password) << what;
        EXPECT_EQ(data.Activated, c.activated) << what;
    }
}

TEST_F(ProxySettings, AutomaticConfigurationWithAnEmptyAddressGivesNoProxy)
{
    platform::SystemProxyConfig config = manuel(u"ignored:1"_s);
    config.autoDetect = true;
    PlateformeProxy plateforme(config);
    TProxyInfo info;
    // With automatic detection on and no address to look up, the lookup returns non-zero and
    // reports nothing detected, and the manual string is not used.
    EXPECT_NE(GetProxyInfoForUrl(QString(), info, plateforme), 0U);
    EXPECT_FALSE(info.ProxyAutoDetected);
    TProxyData data;
    GetSystemProxyInfo(QString(), data, place(plateforme));
    EXPECT_FALSE(data.Activated);
    EXPECT_EQ(data.Host, QString());
    EXPECT_EQ(data.Port, 80);
}

TEST_F(ProxySettings, WithoutCustomSettingsTheSystemsAreTaken)
{
    PlateformeProxy plateforme(manuel(u"p1:8080@jean:"_s + QString::fromLatin1(kMotDePasse)));
    TProxyData data;
    // With no settings file, the system's manual proxy is taken, credentials included.
    GetProxyConfiguration(data, place(plateforme));
    EXPECT_FALSE(data.Custom);
    EXPECT_TRUE(data.Activated);
    EXPECT_EQ(data.Host, u"p1"_s);
    EXPECT_EQ(data.Port, 8080);
    EXPECT_EQ(data.Password, QString::fromLatin1(kMotDePasse));
    EXPECT_NE(log().find("[GetProxyConfiguration] Pas d'infos de proxy trouvées dans le fichier "
                         "de config : lecture des paramètres système…\r\n"),
        std::string::npos)
        << log();
}

namespace {

// A system proxy lookup that fails inside.
class PlateformeEnPanne final : public vex::test::TestPlatform {
public:
    PlateformeEnPanne()
    {
        // Both the user configuration and the per-URL lookup throw PlatformError, so every system
        // path fails.
        userProxyConfig = []() -> platform::SystemProxyConfig {
            throw platform::PlatformError("proxy service unavailable");
        };
        proxyLookup
            = [](std::u16string_view, const platform::SystemProxyConfig&) -> platform::ProxyForUrl {
            throw platform::PlatformError("proxy service unavailable");
        };
    }
};

// The user's settings cannot be read, and automatic detection finds `proxy`.
class PlateformeSansReglages final : public vex::test::TestPlatform {
public:
    // demandee records the configuration handed to the lookup so a test can check what was asked
    // for; an empty proxy means nothing was found.
    explicit PlateformeSansReglages(std::u16string proxy)
    {
        userProxyConfig
            = []() -> platform::SystemProxyConfig { throw platform::PlatformError("no settings"); };
        proxyLookup
            = [this, proxy](std::u16string_view, const platform::SystemProxyConfig& config) {
                  demandee = config;
                  platform::ProxyForUrl result;
                  result.found = !proxy.empty();
                  result.proxy = proxy;
                  return result;
              };
    }
    platform::SystemProxyConfig demandee;
};

} // namespace

TEST_F(ProxySettings, UnreadableUserSettingsFallBackToAutomaticDetection)
{
    PlateformeSansReglages trouve(u"auto.local:8080");
    TProxyInfo info;
    EXPECT_EQ(GetProxyInfoForUrl(u"http://www.chronalis.fr/"_s, info, trouve), 0U);
    // The unreadable user settings are replaced by a request with autoDetect on.
    EXPECT_TRUE(trouve.demandee.autoDetect);
    EXPECT_EQ(info.ProxyURL, u"auto.local:8080"_s);
    EXPECT_TRUE(info.ProxyAutoDetected);

    PlateformeSansReglages rien(u"");
    TProxyData data;
    GetSystemProxyInfo(QString(), data, place(rien));
    EXPECT_FALSE(data.Activated);
    EXPECT_EQ(data.Port, 80);
    // Detection finding nothing is not an error, so GetSystemProxyInfo logs no line.
    EXPECT_EQ(log().find("GetSystemProxyInfo"), std::string::npos) << log();
}

// An account without Internet settings of its own (the computer account of a scheduled task)
// goes through the machine's setting; a user's setting that applies comes first.
TEST_F(ProxySettings, TheMachineSettingWhenNoUserSettingApplies)
{
    struct Case {
        const char* name;
        platform::SystemProxyConfig user;
        std::u16string detected; // what automatic configuration finds, empty for nothing
        std::u16string machine;
        QString host; // empty: no proxy
    };
    platform::SystemProxyConfig automatique;
    automatique.autoDetect = true;
    const Case cases[] = {
        { "NoUserSetting", {}, {}, u"machine.local:3128", u"machine.local"_s },
        { "DetectionFindsNothing", automatique, {}, u"machine.local:3128", u"machine.local"_s },
        { "UserManualSettingFirst", manuel(u"p1:8080"_s), {}, u"machine.local:3128", u"p1"_s },
        { "DetectionFirst", automatique, u"auto.local:8080", u"machine.local:3128",
            u"auto.local"_s },
        { "NoSettingAnywhere", {}, {}, {}, {} },
    };
    // Expected order: a manual user setting wins, then what detection finds, then the machine's
    // proxy. With none of them there is no proxy and Activated is false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vex::test::TestPlatform plateforme;
        // The lambdas capture c by reference and are called only within this iteration, while c is
        // alive.
        plateforme.userProxyConfig = [&c] { return c.user; };
        plateforme.proxyLookup = [&c](std::u16string_view, const platform::SystemProxyConfig&) {
            platform::ProxyForUrl result;
            result.found = !c.detected.empty();
            result.proxy = c.detected;
            return result;
        };
        plateforme.machineProxy = [&c] {
            platform::SystemProxyConfig config;
            config.proxy = c.machine;
            return config;
        };
        TProxyData data;
        GetProxyConfiguration(data, place(plateforme), u"http://www.chronalis.fr/sv/x.exe"_s);
        EXPECT_EQ(data.Activated, !c.host.isEmpty());
        EXPECT_EQ(data.Host, c.host);
    }
}

TEST_F(ProxySettings, AFailingSystemLookupIsLoggedAsNoProxy)
{
    PlateformeEnPanne plateforme;
    TProxyData data;
    data.Activated = true;
    // A throwing platform must not escape: Activated is cleared, the port is reset to 80, and the
    // error text is logged with its type name.
    EXPECT_NO_THROW(GetProxyConfiguration(data, place(plateforme)));
    EXPECT_FALSE(data.Activated);
    EXPECT_EQ(data.Port, 80);
    EXPECT_NE(log().find("[GetSystemProxyInfo] Erreur lors de la lecture des infos de proxy : "
                         "PlatformError proxy service unavailable\r\n"),
        std::string::npos)
        << log();
}

TEST_F(ProxySettings, NoLogLineHoldsThePassword)
{
    const QString secret = QString::fromLatin1(kMotDePasse);
    PlateformeProxy systeme(manuel(u"p1:8080@jean:"_s + secret));
    PlateformeEnPanne enPanne;
    TProxyData data;
    // The calls cover reading the stored password, a system proxy with and without failure,
    // saving, a host that is the enciphered secret, and an unreadable file. At least seven lines
    // must be logged so the search covers real output. Neither the clear nor the enciphered
    // password may be among them.
    ReadDataFromConfig(u"proxy_password"_s, place());
    GetProxyConfiguration(data, place(systeme));
    GetProxyConfiguration(data, place(enPanne));
    SaveProxyConfiguration(personnalise(), place());
    GetProxyConfiguration(data, place(systeme));
    ecrire(ini(), "[CONFIGPROXY]\r\nproxy_serveur=" + chiffre(secret).toStdString() + "\r\n");
    GetProxyConfiguration(data, place(systeme));
    fs::remove(ini());
    fs::create_directory(ini());
    GetProxyConfiguration(data, place(systeme));

    const std::string text = log();
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 7) << text;
    EXPECT_EQ(text.find(kMotDePasse), std::string::npos) << text;
    EXPECT_EQ(text.find(chiffre(secret).toStdString()), std::string::npos) << text;
}
