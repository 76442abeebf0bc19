/*
 * Runs the installer programs as child processes for the quiet tests and sets up what they need.
 * The suite setup starts a vendor server and builds a media under a per-process temporary folder,
 * readable by all. Each test's setup resets that server and rebuilds its signed packages, so
 * SetUpTestSuite must run first. startProgram points a program at a root through VEXCD_RACINE with
 * no display, and finish waits for it and gathers the exit code, merged output and log as an
 * Outcome. nobody and handOver prepare unprivileged runs.
 */
#include "quiet_fixture.h"

#include "as_nobody.h"
#include "vexinstall/settings.h"

#include <QFile>
#include <QProcessEnvironment>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace vex::test {

// A file that cannot be opened reads as an empty string, so a missing log makes every find return
// npos.
std::string readText(const fs::path& file)
{
    QFile f(q(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Parent folders are created first. On an open failure the ASSERT ends only this helper, and the
// caller goes on.
void writeText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    QFile f(q(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file;
    f.write(text.data(), static_cast<qint64>(text.size()));
}

QProcess* startProgram(QProcess& process, const QStringList& argv, const fs::path& root,
    const QStringList& extraEnvironment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VEXCD_RACINE"_s, q(root));
    // No display at all: a message box would wait for ever.
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // Each extra entry is NAME=value, split at the first '=', so "A=b=c" sets A to "b=c". Extras
    // override both the inherited environment and the entries set above.
    for (const QString& entry : extraEnvironment)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // argv must hold at least the program path. stdout and stderr arrive merged into one stream.
    process.start(argv.first(), argv.mid(1));
    return &process;
}

Outcome finish(QProcess& process, const fs::path& log)
{
    // A run taking over 240 seconds is killed, and a killed or crashed run reports -1 instead of
    // an exit code.
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
    }
    Outcome run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAll().toStdString();
    run.log = readText(log);
    return run;
}

Outcome runProgram(const QStringList& argv, const fs::path& root, const fs::path& log,
    const QStringList& extraEnvironment)
{
    QProcess process;
    startProgram(process, argv, root, extraEnvironment);
    return finish(process, log);
}

// Arguments go to asNobody as UTF-8 std::string and come back the same way. An empty result passes
// straight through, and callers treat it as a reason to skip.
std::optional<QStringList> nobody(const QStringList& argv)
{
    std::vector<std::string> plain;
    for (const QString& argument : argv)
        plain.push_back(argument.toStdString());
    std::optional<std::vector<std::string>> wrapped = asNobody(plain);
    if (!wrapped)
        return std::nullopt;
    QStringList result;
    for (const std::string& argument : *wrapped)
        result << QString::fromStdString(argument);
    return result;
}

// The chown results are ignored. A plain file is handed over alone, and a folder is handed over
// with everything beneath it.
void handOver(const fs::path& folder)
{
    ::chown(folder.c_str(), nobodyUid(), nobodyGid());
    if (!fs::is_directory(folder))
        return;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        ::chown(entry.path().c_str(), nobodyUid(), nobodyGid());
}

void QuietTest::SetUpTestSuite()
{
    VendorServer::Options options;
    // The server takes the password that default Settings hold, so programs using those settings
    // can log in.
    options.ftpPassword = vexinstall::Settings {}.ftpPassword.toStdString();
    // The announced release date has passed: a package the servers lack needs a person.
    options.scenarioJson = R"({"versions": {"*": "<?xml version=\"1.0\" encoding=\"utf-8\"?>)"
                           R"(<reponse><version>14.0.3</version><date>02/09/2024</date>)"
                           R"(<dateversion>09/09/2024</dateversion></reponse>"}})";
    server_ = new VendorServer(options);
    // The process id keeps concurrent suites apart. Any leftover folder with the same name is
    // removed first, and 0777 lets unprivileged runs create entries under it.
    suiteDir_ = fs::temp_directory_path() / ("vexcd-quiet-" + std::to_string(::getpid()));
    fs::remove_all(suiteDir_);
    fs::create_directories(suiteDir_);
    fs::permissions(suiteDir_, fs::perms::all);
    media_ = suiteDir_ / "media";

    const QString maker = QString::fromUtf8(kFixturesDir) + u"/make_media.py"_s;
    const QString python = QString::fromUtf8(kDebianPython);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The media script receives the built programs and the server's ports, CA and public key, so
    // the programs on the media reach this server.
    process.start(python,
        { maker, u"media"_s, u"--out"_s, q(media_), u"--install"_s, program("install"),
            u"--vexinstall"_s, program("vexinstall"), u"--client"_s, program("client"),
            u"--web-port"_s, QString::number(server_->httpPort()), u"--ftp-port"_s,
            QString::number(server_->ftpPort()), u"--ca"_s, q(server_->caFile()), u"--public-key"_s,
            q(server_->publicKeyFile()) });
    process.waitForFinished(120000);
    ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    // Everyone reads the media, as a shared CD would be.
    for (const auto& entry : fs::recursive_directory_iterator(suiteDir_))
        fs::permissions(entry.path(),
            fs::perms::others_read | fs::perms::group_read
                | (entry.is_directory()
                            || (fs::status(entry).permissions() & fs::perms::owner_exec)
                                != fs::perms::none
                        ? fs::perms::others_exec | fs::perms::group_exec
                        : fs::perms::none),
            fs::perm_options::add);
}

void QuietTest::TearDownTestSuite()
{
    delete server_;
    server_ = nullptr;
    // The error_code overload keeps teardown from throwing when removal fails.
    std::error_code ignore;
    fs::remove_all(suiteDir_, ignore);
}

void QuietTest::SetUp()
{
    ASSERT_NE(server_, nullptr);
    // The server is reset and its packages rebuilt and signed with its private key before each
    // test, so each test starts from the same server contents.
    server_->reset();
    const QString maker = QString::fromUtf8(kFixturesDir) + u"/make_media.py"_s;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(kDebianPython),
        { maker, u"packages"_s, u"--out"_s, q(server_->packageDir()), u"--vexsign"_s,
            program("vexsign"), u"--key"_s, q(server_->privateKeyFile()) });
    process.waitForFinished(60000);
    ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
}

// Builds a folder under root holding vexinstall.exe, vexinstall.ini and _logver.lic from the
// media, overwriting copies left by an earlier call.
fs::path QuietTest::downloadCentreFolder(const std::string& name)
{
    const fs::path folder = root() / name;
    fs::create_directories(folder);
    fs::copy_file(media_ / "commun" / "vexinstall.exe", folder / "vexinstall.exe",
        fs::copy_options::overwrite_existing);
    fs::copy_file(media_ / "commun" / "vexinstall.ini", folder / "vexinstall.ini",
        fs::copy_options::overwrite_existing);
    fs::copy_file(media_ / "ishield" / "CHRr" / "22" / "_logver.lic", folder / "_logver.lic",
        fs::copy_options::overwrite_existing);
    return folder;
}

} // namespace vex::test
