// The three programs together, as a school installs the product: the media built from the
// programs of this build, the local vendor servers with signed packages, the installation
// through install's windows, the download centre from the installation folder (HTTP, then FTP
// with HTTP broken, then the manual procedure with both broken), the client on a second
// workstation, the uninstallation. Each program runs in a process of its own, driven through
// its windows by the walk-through driver; this test then reads what they left on disk, in the
// registry store and on the vendor's side.
#include "fixture_paths.h"
#include "platform/platform.h"
#include "test_environment.h"
#include "vendor_server.h"
#include "vexinstall/settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kCleProduit[] = u"\\Software\\VEXCD\\CHR";

QString q(const fs::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

struct Issue {
    int code = -1;
    QString sortie;
};

// Runs a program to its end with VEXCD_RACINE = `racine`.
Issue lancer(const QString& programme, const QStringList& arguments, const fs::path& racine)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VEXCD_RACINE"_s, q(racine));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(programme, arguments);
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
    }
    Issue issue;
    issue.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    issue.sortie = QString::fromUtf8(process.readAll());
    return issue;
}

QString programme(const char* nom)
{
    return QString::fromUtf8(kProgramsDir) + u'/' + QString::fromUtf8(nom);
}

std::string lire(const fs::path& fichier)
{
    QFile f(q(fichier));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

std::string lnkinfo(const fs::path& raccourci)
{
    QProcess process;
    process.start(u"lnkinfo"_s, { q(raccourci) });
    process.waitForFinished(20000);
    return process.exitCode() == 0 ? process.readAllStandardOutput().toStdString() : std::string();
}

// A second machine: the usual system folders under a root of its own.
fs::path poste()
{
    const fs::path racine = makeFolder("poste");
    for (const char* dossier : { "var/lib/vexcd", "usr/local/lib", "opt", "Desktop", "srv" })
        fs::create_directories(racine / dossier);
    return racine;
}

TEST(EndToEnd, FromTheMediaToTheUninstallation)
{
    VendorServer::Options options;
    options.ftpPassword = vexinstall::Settings {}.ftpPassword.toStdString();
    options.scenarioJson = R"({"versions": {"*": "<?xml version=\"1.0\" encoding=\"utf-8\"?>)"
                           R"(<reponse><version>14.0.3</version><date>02/09/2024</date>)"
                           R"(<dateversion>09/09/2024</dateversion></reponse>"}})";
    VendorServer serveur(options);
    const fs::path racine = root();
    const fs::path images = makeFolder("images");
    const fs::path media = racine / "media";
    const fs::path dossier = racine / "srv" / "Chronalis";
    const QString fabrique = QString::fromUtf8(kFixturesDir) + u"/make_media.py"_s;
    const QString python = QString::fromUtf8(kDebianPython);

    Issue issue = lancer(python,
        { fabrique, u"packages"_s, u"--out"_s, q(serveur.packageDir()), u"--vexsign"_s,
            programme("vexsign"), u"--key"_s, q(serveur.privateKeyFile()) },
        racine);
    ASSERT_EQ(issue.code, 0) << issue.sortie.toStdString();
    issue = lancer(python,
        { fabrique, u"media"_s, u"--out"_s, q(media), u"--install"_s, programme("install"),
            u"--vexinstall"_s, programme("vexinstall"), u"--client"_s, programme("client"),
            u"--web-port"_s, QString::number(serveur.httpPort()), u"--ftp-port"_s,
            QString::number(serveur.ftpPort()), u"--ca"_s, q(serveur.caFile()), u"--public-key"_s,
            q(serveur.publicKeyFile()) },
        racine);
    ASSERT_EQ(issue.code, 0) << issue.sortie.toStdString();

    const QString pilote = programme("walkthrough");
    const QStringList commun { u"--shots"_s, q(images) };
    auto etape = [&](const QStringList& arguments, const fs::path& machine) {
        const Issue fin = lancer(pilote, arguments + commun, machine);
        EXPECT_EQ(fin.code, 0) << arguments.join(u' ').toStdString() << "\n"
                               << fin.sortie.toStdString();
        return fin.code == 0;
    };

    // The installation: the folder in the registry, the details scrambled, the files.
    ASSERT_TRUE(etape({ u"install"_s, u"--media"_s, q(media) }, racine));
    {
        auto cle
            = platform::current().registry().openKey(kCleProduit, platform::KeyAccess::ReadOnly);
        ASSERT_NE(cle, nullptr);
        EXPECT_EQ(q(cle->readString(u"Emplacement").value_or(u"")), q(dossier));
        const std::string store = lire(racine / "var/lib/vexcd/HKLM.reg");
        EXPECT_EQ(store.find("Moulin"), std::string::npos) << store;
        EXPECT_FALSE(cle->readString(u"Name").value_or(u"").empty());
    }
    for (const char* fichier : { "dll/libeay32.dll", "dll/ssleay32.dll", "vexinstall.exe",
             "vexinstall.ini", "_logver.lic", "chrwres.exe", "client" })
        EXPECT_TRUE(fs::exists(dossier / fichier)) << fichier;
    for (const char* fichier : { "libeay32.dll", "ssleay32.dll" })
        EXPECT_FALSE(fs::exists(dossier / fichier)) << fichier;

    // The full package over HTTP, verified against its signature, run, and the shortcut.
    const std::string paquet = "instchrr14.exe";
    ASSERT_TRUE(
        etape({ u"download"_s, u"--folder"_s, q(dossier), u"--label"_s, u"http"_s }, racine));
    EXPECT_EQ(serveur.counter("http /sv/" + paquet), 1);
    EXPECT_EQ(serveur.counter("http /sv/" + paquet + ".sig"), 1);
    EXPECT_EQ(serveur.counter("ftp logins"), 0);
    EXPECT_NE(lire(dossier / "paquet-installe.txt").find("complet"), std::string::npos);
    const fs::path raccourci = racine / "Desktop" / "Chronalis 14.0.LNK";
    EXPECT_NE(lnkinfo(raccourci).find(q(dossier / "chrwres.exe").toStdString()), std::string::npos);

    // HTTP broken: the same package over FTP with explicit TLS.
    serveur.setHttpFault("500", "/sv/*");
    ASSERT_TRUE(
        etape({ u"download"_s, u"--folder"_s, q(dossier), u"--label"_s, u"ftp"_s }, racine));
    EXPECT_EQ(serveur.counter("ftp RETR " + paquet), 1);
    EXPECT_EQ(serveur.counter("ftp RETR " + paquet + ".sig"), 1);

    // Both broken: the manual procedure (the driver says when this build has none yet).
    serveur.setFtpFault("wrong-password");
    ASSERT_TRUE(etape(
        { u"download"_s, u"--folder"_s, q(dossier), u"--label"_s, u"manuel"_s, u"--manual"_s },
        racine));
    serveur.reset();

    // The client on a second workstation, from the shared installation folder.
    const fs::path station = poste();
    ASSERT_TRUE(etape({ u"client"_s, u"--folder"_s, q(dossier) }, station));
    for (const char* bibliotheque : { "libeay32.dll", "ssleay32.dll", "vexcore.dll" })
        EXPECT_TRUE(fs::exists(station / "usr/local/lib" / bibliotheque)) << bibliotheque;
    // The network edition's shortcut, to its program in the shared folder.
    const fs::path raccourciPoste = station / "Desktop" / "Chronalis Réseau 14.0.LNK";
    EXPECT_NE(
        lnkinfo(raccourciPoste).find(q(dossier / "chrwres.exe").toStdString()), std::string::npos);

    // The uninstallation: the key and the shortcuts go, the working files stay.
    ASSERT_TRUE(etape({ u"uninstall"_s, u"--folder"_s, q(dossier) }, racine));
    EXPECT_FALSE(platform::current().registry().keyExists(kCleProduit));
    EXPECT_FALSE(fs::exists(raccourci));
    EXPECT_FALSE(fs::exists(dossier / "chrwres.exe"));
    EXPECT_TRUE(fs::exists(dossier / "donnees/modeles/emploi-du-temps.vex"));
    const std::string marque = lire(dossier / "paquet-installe.txt");
    EXPECT_EQ(std::count(marque.begin(), marque.end(), '\n'), 2) << marque;
    // The workstation keeps its own shortcut: it is uninstalled there, not from the server.
    EXPECT_TRUE(fs::exists(raccourciPoste));

    const std::string resume = lire(images / "summary.txt");
    EXPECT_EQ(resume.find("ÉCHEC"), std::string::npos) << resume;
    EXPECT_FALSE(lire(images / "pages.txt").empty());
}

} // namespace
} // namespace vex::test
