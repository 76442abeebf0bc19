/*
 * Exercises the client deployment step against the test root: copying the server's dll folder into
 * the system folder and making the desktop shortcut. Each test writes an installation folder with
 * a descriptor line and identifies it with client::identifierProduit. It then drives
 * client::DeploiementClient, through deploy or by calling finaliser, copierDll or
 * copierArborescence directly, and checks the files on disk, the texts the window received and the
 * names reported as not copied. Shortcut contents are read back with the external lnkinfo tool
 * plus a direct header read. Permission and size-limit cases run their work in a child process and
 * are skipped or passed over when that child cannot start.
 */
#include "as_nobody.h"
#include "client/deploiement_client.h"
#include "client_fixture.h"
#include "full_disk.h"
#include "platform/platform.h"
#include "recording_window.h"
#include "ui/messages.h"
#include "ui/window_bridge.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

// What `lnkinfo`, a reader we did not write, finds in a shortcut.
struct Shortcut {
    QString target;
    QString workingDirectory;
    QString arguments;
    // Stays -1 when the file is shorter than 0x40 bytes and so cannot hold the header field read
    // below.
    int showCommand = -1;
};

// Runs lnkinfo on the file with a ten-second limit, then picks each field out of its text output
// by label; a label lnkinfo does not print leaves that field an empty string.
Shortcut readShortcut(const fs::path& file)
{
    QProcess lnkinfo;
    lnkinfo.start(u"lnkinfo"_s, { common::fromPath(file) });
    EXPECT_TRUE(lnkinfo.waitForFinished(10000));
    EXPECT_EQ(lnkinfo.exitCode(), 0);
    const QString out = QString::fromUtf8(lnkinfo.readAllStandardOutput());
    // The pattern needs a newline before the label, allows indentation and spaces before the
    // colon, and captures the rest of that line; for an output line "  Local path : /srv/x",
    // field(u"Local path") gives "/srv/x".
    auto field = [&out](const QString& name) {
        QRegularExpressionMatch match
            = QRegularExpression(u"\\n\\s*"_s + name + u"\\s*: ([^\\n]*)"_s).match(out);
        return match.hasMatch() ? match.captured(1) : QString();
    };
    Shortcut shortcut { field(u"Local path"_s), field(u"Working directory"_s),
        field(u"Command line arguments"_s) };
    // lnkinfo misreports the show command: it is the header's 32-bit value at 0x3C.
    const std::string bytes = readFile(file);
    // Only the two low bytes are assembled, little-endian: 0x05 at 0x3C and 0x00 at 0x3D give 5.
    if (bytes.size() >= 0x40)
        shortcut.showCommand = static_cast<int>(
            static_cast<std::uint8_t>(bytes[0x3C]) | static_cast<std::uint8_t>(bytes[0x3D]) << 8);
    return shortcut;
}

// What one deploy leaves behind: how often the first WindowBridge callback ran, the step texts
// shown, and the names copierDll reported as not copied.
struct Outcome {
    int ticks = 0;
    QStringList steps;
    QStringList missing;
};

// Identifies the product, then runs copierDll with a WindowBridge whose callback counts ticks and
// a RetoursFenetre whose afficherEtape records each step. As the other tests show, this one call
// both copies the libraries and makes the shortcut.
Outcome deploy(const fs::path& folder)
{
    std::optional<client::EtatInstallation> etat = client::identifierProduit(withSeparator(folder));
    EXPECT_TRUE(etat.has_value());
    Outcome run;
    ui::WindowBridge fenetre([&run] { ++run.ticks; }, {}, std::chrono::milliseconds(0));
    client::RetoursFenetre retours;
    retours.afficherEtape = [&run](const QString& step) { run.steps << step; };
    client::DeploiementClient deploiement(
        platform::current(), fenetre, etat.value_or(client::EtatInstallation {}), retours);
    deploiement.copierDll();
    run.missing = deploiement.fichiersNonCopies();
    return run;
}

// Sorted, so comparisons with an expected vector do not depend on the order the directory is
// listed in.
std::vector<std::string> desktopEntries()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(desktopFolder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A sub-folder is copied into only when the system folder already has one of that name, matched
// without regard to case: "Present" lands in "present". "absent" is neither created nor reported
// as missing, and only the final step text is shown.
TEST(CopierDll, CopiesIntoExistingSubFoldersOnly)
{
    fs::path folder = installationFolder("02;8;14.0;DIV;Divisa;");
    writeFile(folder / "dll/top.dll", "top");
    writeFile(folder / "dll/Present/in.dll", "in");
    writeFile(folder / "dll/absent/lost.dll", "lost");
    fs::create_directory(systemFolder() / "present");

    Outcome run = deploy(folder);
    EXPECT_EQ(readFile(systemFolder() / "top.dll"), "top");
    EXPECT_EQ(readFile(systemFolder() / "present/in.dll"), "in");
    EXPECT_FALSE(fs::exists(systemFolder() / "absent"));
    EXPECT_FALSE(fs::exists(systemFolder() / "Present"));
    EXPECT_TRUE(run.missing.isEmpty());
    EXPECT_EQ(run.steps, QStringList { u"Finalisation de l'installation"_s });
    EXPECT_GT(run.ticks, 6); // before and after each file, at least
}

// Two passes: on the second, the copy left by the first is what gets replaced. Each pass expects
// "v2" under whatever case the name now has, the read-only bit cleared, and one single entry in
// the system folder, so "LIB.DLL" and "lib.dll" never sit side by side.
TEST(CopierDll, ReadOnlyLibraryIsReplacedAndLeftWritable)
{
    fs::path folder = installationFolder("01;8;14.0;CHRR;Chronalis;");
    writeFile(folder / "dll/lib.dll", "v2");
    // Libraries on a server share often come read-only.
    fs::permissions(folder / "dll/lib.dll", fs::perms::owner_read | fs::perms::group_read);
    writeFile(systemFolder() / "LIB.DLL", "v1");
    fs::permissions(systemFolder() / "LIB.DLL", fs::perms::owner_read);

    for (int run = 0; run < 2; ++run) {
        deploy(folder);
        std::optional<fs::path> copied
            = platform::current().resolveNoCase(systemFolder() / "lib.dll");
        ASSERT_TRUE(copied.has_value());
        EXPECT_EQ(readFile(*copied), "v2");
        std::optional<platform::FileAttributes> attributes
            = platform::current().attributes(*copied);
        ASSERT_TRUE(attributes.has_value());
        EXPECT_FALSE(attributes->readOnly);
        // One library, whatever the case of the name it had.
        int count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(systemFolder()))
            ++count;
        EXPECT_EQ(count, 1);
    }
}

// One descriptor line with the desktop file name, executable and argument file it should lead to.
struct ShortcutCase {
    const char* line;
    const char* linkName;
    const char* executable;
    const char* argumentInFolder; // nullptr: no argument
};

// Each case deploys twice and expects one desktop entry pointing at the executable inside the
// folder (separator included), that folder as working directory, and the argument as the folder
// plus the argument file inside double quotes.
TEST(CreerRaccourci, PointsAtTheProductInTheInstallationFolder)
{
    const ShortcutCase cases[] = {
        { "01;8;14.0;CHRR;Chronalis;", "Chronalis 14.0.LNK", "chrw.exe", "chrw.env" },
        { "21;8;14.0;CHRC;Chronalis Consult;", "Chronalis Consult 14.0.LNK", "chrwcons.exe", "" },
        { "09;3;2.5;FAM;Famelia;", "Famelia 2.5.LNK", "famelia.exe", "" },
        { "15;8;14.0;CHRR;Chronalis Réseau;", "Chronalis Réseau 14.0.LNK", "chrwres.exe", "" },
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.line);
        // installationFolder always makes the same "srv/Chronalis" path, so removing the folder
        // and the shortcut at the end of each pass is what gives the next case a fresh start.
        fs::path folder = installationFolder(std::string(c.line));
        const QString dossier = withSeparator(folder);
        deploy(folder);
        deploy(folder); // a second run replaces the shortcut
        ASSERT_EQ(desktopEntries(), std::vector<std::string> { c.linkName });
        Shortcut shortcut = readShortcut(desktopFolder() / c.linkName);
        EXPECT_EQ(shortcut.target, dossier + QString::fromUtf8(c.executable));
        EXPECT_EQ(shortcut.workingDirectory, dossier);
        EXPECT_EQ(shortcut.arguments,
            c.argumentInFolder == nullptr
                ? QString()
                : u'"' + dossier + QString::fromUtf8(c.argumentInFolder) + u'"');
        EXPECT_EQ(shortcut.showCommand, 5);
        fs::remove_all(folder);
        fs::remove(desktopFolder() / c.linkName);
    }
}

// Code 99 has no client row: the libraries are still copied, no shortcut is made and only the
// final step is shown.
TEST(CreerRaccourci, ProductWithoutARowGetsItsLibrariesButNoShortcut)
{
    fs::path folder = installationFolder("99;1;7.0;ZZ;Inconnu;");
    writeFile(folder / "dll/a.dll", "a");
    Outcome run = deploy(folder);
    EXPECT_EQ(readFile(systemFolder() / "a.dll"), "a");
    EXPECT_TRUE(desktopEntries().empty());
    EXPECT_EQ(run.steps, QStringList { u"Finalisation de l'installation"_s });
}

// A ".lnk" left by something else is overwritten under its own name, not joined by a second
// ".LNK"; the show command read back proves the content is now the client's shortcut.
TEST(CreerRaccourci, ReplacesTheShortcutWhateverTheCaseOfItsExtension)
{
    fs::path folder = installationFolder("01;8;14.0;CHRR;Chronalis;");
    writeFile(desktopFolder() / "Chronalis 14.0.lnk", "made by the download centre");
    deploy(folder);
    ASSERT_EQ(desktopEntries(), std::vector<std::string> { "Chronalis 14.0.lnk" });
    EXPECT_EQ(readShortcut(desktopFolder() / "Chronalis 14.0.lnk").showCommand, 5);
}

// With no dll folder the system folder stays empty and the shortcut is still made, with its
// upper-case extension.
TEST(CopierDll, WithoutDllFolderOnlyTheShortcutIsMade)
{
    fs::path folder = installationFolder("01;8;14.0;CHRR;Chronalis;");
    deploy(folder);
    EXPECT_TRUE(fs::is_empty(systemFolder()));
    EXPECT_EQ(desktopEntries(), std::vector<std::string> { "Chronalis 14.0.LNK" });
}

// The desktop folder is made when missing, as the shell makes it; one that cannot be made is
// told, and the run is not finished as if the shortcut were there.
TEST(CreerRaccourci, AMissingDesktopIsMadeAndOneThatCannotBeIsTold)
{
    // Both blocks call finaliser directly on a fresh DeploiementClient with a RecordingWindow, so
    // the texts checked are only the shortcut step's.
    fs::path folder = installationFolder("01;8;14.0;CHRR;Chronalis;");
    const std::optional<client::EtatInstallation> etat
        = client::identifierProduit(withSeparator(folder));
    ASSERT_TRUE(etat.has_value());

    fs::remove_all(desktopFolder());
    {
        RecordingWindow shown;
        client::DeploiementClient deploiement(platform::current(), shown, *etat);
        deploiement.finaliser();
        EXPECT_FALSE(deploiement.raccourciEchoue());
        EXPECT_TRUE(shown.texts.isEmpty()) << shown.texts.join(u'\n').toStdString();
        EXPECT_EQ(desktopEntries(), std::vector<std::string> { "Chronalis 14.0.LNK" });
    }

    fs::remove_all(desktopFolder());
    // A regular file at the desktop path makes creating the folder fail.
    writeFile(desktopFolder(), "a file where the folder should be");
    {
        RecordingWindow shown;
        client::DeploiementClient deploiement(platform::current(), shown, *etat);
        deploiement.finaliser();
        EXPECT_TRUE(deploiement.raccourciEchoue());
        EXPECT_TRUE(shown.texts.join(u'\n').startsWith(
            u"Impossible de créer le raccourci sur le bureau (le dossier du Bureau "_s))
            << shown.texts.join(u'\n').toStdString();
    }
    // Removes that file so it does not stand in for the desktop in later tests.
    fs::remove(desktopFolder());
}

// The permission cases run the copy as an unprivileged user: root ignores permission bits.
// Copies `source` to `destination` as nobody; the files not copied, or nullopt when this
// process cannot become nobody.
std::optional<QString> copyAsNobody(const fs::path& source, const fs::path& destination)
{
    // The child builds a client with a default EtatInstallation, since only copierArborescence
    // runs, and prints one "NON-COPIES:" line with the names joined by commas. The closing newline
    // lets callers match the whole list: "NON-COPIES:\n" means none, "NON-COPIES:new.dll\n"
    // exactly that one.
    std::optional<std::string> out = runAsNobody([&] {
        RecordingWindow fenetre;
        client::DeploiementClient deploiement(
            platform::current(), fenetre, client::EtatInstallation {});
        deploiement.copierArborescence(common::fromPath(source), common::fromPath(destination));
        return u"NON-COPIES:%1\n"_s.arg(deploiement.fichiersNonCopies().join(u',')).toStdString();
    });
    if (!out)
        return std::nullopt;
    return QString::fromStdString(*out);
}

TEST(CreerRaccourci, AsAUserADesktopThatCannotBeWrittenIsTold)
{
    fs::path folder = installationFolder("01;8;14.0;CHRR;Chronalis;");
    // Owner keeps every right, group and others only read and execute, so the child running as
    // nobody cannot add an entry.
    fs::permissions(desktopFolder(),
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    std::optional<std::string> out = runAsNobody([&] {
        std::optional<client::EtatInstallation> etat
            = client::identifierProduit(withSeparator(folder));
        RecordingWindow shown;
        client::DeploiementClient(platform::current(), shown, etat.value()).finaliser();
        return shown.texts.join(u'\n').toStdString();
    });
    if (!out)
        GTEST_SKIP() << "cannot run a child process as nobody here";
    // The end page would otherwise claim an installation without its shortcut.
    EXPECT_TRUE(QString::fromStdString(*out).startsWith(
        u"Impossible de créer le raccourci sur le bureau ("_s))
        << *out;
    // Nothing half-made may be left on the desktop after the failure.
    EXPECT_TRUE(fs::is_empty(desktopFolder()));
}

// Both folders are opened to everyone while both copies of lib.dll are read-only for all; the
// child must still replace "v1" with "v2" and report nothing.
TEST(CopierArborescence, AsAUserReadOnlyLibrariesAreReplaced)
{
    fs::path source = makeFolder("share/dll");
    writeFile(source / "lib.dll", "v2");
    fs::permissions(source, fs::perms::all);
    fs::permissions(source / "lib.dll", fs::perms::owner_read | fs::perms::others_read);
    fs::path system = makeFolder("system");
    fs::permissions(system, fs::perms::all); // a system folder the user may write
    writeFile(system / "lib.dll", "v1");
    fs::permissions(system / "lib.dll", fs::perms::owner_read | fs::perms::others_read);

    std::optional<QString> out = copyAsNobody(source, system);
    if (!out)
        GTEST_SKIP() << "cannot run a child process as nobody here";
    EXPECT_TRUE(out->contains(u"NON-COPIES:\n"_s)) << out->toStdString();
    EXPECT_EQ(readFile(system / "lib.dll"), "v2");
    struct stat info { };
    ASSERT_EQ(::stat((system / "lib.dll").c_str(), &info), 0);
    // Checks the owner write bit of the replaced file.
    EXPECT_NE(info.st_mode & S_IWUSR, 0U); // left writable for the next run
}

// The system folder keeps makeFolder's permissions, so nobody can neither create new.dll nor
// replace kept.dll; the exact match shows only new.dll is counted as missing.
TEST(CopierArborescence, AsAUserWithoutRightsKeepsOldFilesAndNamesMissingOnes)
{
    fs::path source = makeFolder("share/dll");
    writeFile(source / "kept.dll", "v2");
    writeFile(source / "new.dll", "v2");
    fs::permissions(source, fs::perms::all);
    fs::path system = makeFolder("system"); // root's, like the real system folder
    writeFile(system / "kept.dll", "v1");

    std::optional<QString> out = copyAsNobody(source, system);
    if (!out)
        GTEST_SKIP() << "cannot run a child process as nobody here";
    // The library in place stays as it was; the one that never arrived is named.
    EXPECT_TRUE(out->contains(u"NON-COPIES:new.dll\n"_s)) << out->toStdString();
    EXPECT_EQ(readFile(system / "kept.dll"), "v1");
}

// Both causes of the dll message: no system folder, and libraries that did not arrive (as root,
// as an ordinary user, on a full disk). The run goes on to the shortcut after it.
enum class Execution { Root, Nobody, FileSizeLimit };

// label names the case in the trace, execution chooses where run is called, prepare alters the
// setup, and reason is the text expected inside the message's parentheses.
struct DllFault {
    const char* label;
    Execution execution;
    // Called after a.dll and the system folder exist, so it may remove or spoil them.
    void (*prepare)(const fs::path& folder);
    const char* reason;
};

TEST(CopierDll, TellsWhyTheLibrariesDidNotArrive)
{
    // 256 << 10 is 262144 bytes; the full-disk case writes 4 * limit, 1048576 bytes, four times
    // what the limit lets through.
    constexpr std::size_t limit = 256 << 10;
    const DllFault faults[] = {
        { "no system folder", Execution::Root,
            [](const fs::path&) { fs::remove_all(systemFolder()); },
            "dossier système introuvable" },
        { "a link to nothing", Execution::Root,
            [](const fs::path& folder) {
                // nowhere.dll is never written, so the link leads nowhere and its copy fails.
                fs::create_symlink(folder / "nowhere.dll", folder / "dll/lien.dll");
            },
            "fichiers non copiés : lien.dll" },
        { "a library the user may not read", Execution::Nobody,
            [](const fs::path& folder) {
                writeFile(folder / "dll/secret.dll", "secret");
                // No permission bits at all: the child as nobody cannot read secret.dll, while the
                // chowns below give it every other place it writes, so that file alone fails.
                fs::permissions(folder / "dll/secret.dll", fs::perms::none);
                for (const fs::path& mine : { systemFolder(), desktopFolder() })
                    ASSERT_EQ(::chown(mine.c_str(), nobodyUid(), nobodyGid()), 0);
                // The registry too: on Windows whoever may write the system folder may.
                const fs::path store = root() / "var/lib/vexcd";
                ASSERT_EQ(::chown(store.c_str(), nobodyUid(), nobodyGid()), 0);
                // Only the store's direct entries are handed over; the loop does not descend.
                for (const auto& entry : fs::directory_iterator(store))
                    ASSERT_EQ(::chown(entry.path().c_str(), nobodyUid(), nobodyGid()), 0);
            },
            "fichiers non copiés : secret.dll" },
        { "a full disk", Execution::FileSizeLimit,
            [](const fs::path& folder) {
                writeFile(folder / "dll/gros.dll", std::string(4 * limit, 'g'));
            },
            "fichiers non copiés : gros.dll" },
    };
    for (const DllFault& fault : faults) {
        SCOPED_TRACE(fault.label);
        fs::path folder = installationFolder("01;8;14.0;CHRR;Chronalis;");
        writeFile(folder / "dll/a.dll", "a");
        fs::create_directories(systemFolder());
        fault.prepare(folder);

        // The same lambda runs here or in the child; the window texts come back joined by
        // newlines, and each case expects exactly one.
        auto run = [&folder] {
            RecordingWindow fenetre;
            client::DeploiementClient(platform::current(), fenetre,
                client::identifierProduit(withSeparator(folder)).value())
                .copierDll();
            return fenetre.texts.join(u'\n').toStdString();
        };
        std::optional<std::string> out;
        switch (fault.execution) {
        case Execution::Root: out = run(); break;
        case Execution::Nobody: out = runAsNobody(run); break;
        case Execution::FileSizeLimit:
            out = runWithDiskLimit(DiskLimit::FileSizeLimit, systemFolder(), limit, run);
            break;
        }
        // Under root the child is expected to run, so its absence fails the test; under another
        // user the case is passed over.
        if (!out) {
            if (::geteuid() == 0)
                ADD_FAILURE() << "the case did not run";
            continue;
        }
        // For the link case the whole text reads "…sur votre système (fichiers non copiés :
        // lien.dll)".
        EXPECT_EQ(QString::fromStdString(*out),
            u"Une erreur est survenue pendant la copie des fichiers dll sur votre système ("_s
                + QString::fromUtf8(fault.reason) + u')');
        // Absent only in the "no system folder" case, where there is nothing to check.
        if (fs::exists(systemFolder())) {
            EXPECT_EQ(readFile(systemFolder() / "a.dll"), "a");
        }
        // The shortcut made after the message shows the run went on past the dll failure.
        EXPECT_TRUE(fs::exists(desktopFolder() / "Chronalis 14.0.LNK"));
        fs::remove_all(folder);
        // Recreated at the top of the next pass, after the previous case may have chowned or
        // removed it.
        fs::remove_all(systemFolder());
        fs::remove(desktopFolder() / "Chronalis 14.0.LNK");
    }
}

} // namespace
} // namespace vex::test
