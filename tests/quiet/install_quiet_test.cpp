// `install /quiet` from the media, and `/uninstall` from the installed folder.
#include "platform/platform.h"
#include "quiet_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

// Registry key the product keeps its values under; stored() reads from it by default, and the
// uninstall tests check whether it still exists.
constexpr char16_t kProductKey[] = u"\\Software\\VEXCD\\CHR";

// Complete, valid establishment details in the label = value form the installer reads; detailsWith
// and utf16WithBom derive most rows' inputs from it, so an edit here changes every row built that
// way.
const std::string kDetails = "[Etablissement]\n"
                             "Nom de l'établissement = Lycée des Moulins\n"
                             "Adresse de l'établissement = 3 rue des Écoles\n"
                             "Code Postal = 69001\n"
                             "Ville = Lyon\n"
                             "N° d'établissement RNE = 0690001A\n"
                             "Téléphone = 04 00 00 00 00\n"
                             "Fax = \n"
                             "e-mail = secretariat@lycee.example\n";

// Returns kDetails with only the first occurrence of from replaced by to. The from text must
// occur, since the npos from find passed to replace throws std::out_of_range. An empty to deletes
// the text, as the LabelNotFound row does with a whole line.
std::string detailsWith(const std::string& from, const std::string& to)
{
    std::string text = kDetails;
    return text.replace(text.find(from), from.size(), to);
}

// Re-encodes UTF-8 text as UTF-16 little-endian behind its byte-order mark, writing each code unit
// low byte first: é (U+00E9) becomes E9 00 and A becomes 41 00. Characters outside the basic plane
// arrive as two surrogate units and so take four bytes.
std::string utf16WithBom(const std::string& utf8)
{
    const std::u16string text = QString::fromStdString(utf8).toStdU16String();
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Reads one string value from a registry key. The result is nullopt when the key cannot be opened,
// and otherwise whatever readString gives; the tests treat an empty optional as "not stored".
std::optional<std::u16string> stored(const char16_t* value, const char16_t* key = kProductKey)
{
    auto opened = platform::current().registry().openKey(key, platform::KeyAccess::ReadOnly);
    return opened ? opened->readString(value) : std::nullopt;
}

class InstallQuiet : public QuietTest {
protected:
    // Every path hangs under root(), so each test's installation, log and details file live in
    // that test's own tree.
    fs::path folder() { return root() / "srv" / "Chronalis"; }
    fs::path log() { return root() / "journal" / "install.log"; }
    // An empty text leaves the file missing.
    fs::path details(const std::string& text = kDetails)
    {
        // The file name is fixed, so a second call in the same test rewrites the same file rather
        // than making a new one.
        const fs::path file = root() / "coordonnees.ini";
        if (!text.empty())
            writeText(file, text);
        return file;
    }
    // Full unattended install command line from the media, with every option it requires.
    // InstallCases rows take options off or add them, and other tests append /nodownload with <<.
    QStringList installLine(const fs::path& detailsFile)
    {
        return { q(media() / "install"), u"/quiet"_s, u"/accept"_s, u"/dir="_s + q(folder()),
            u"/details="_s + q(detailsFile), u"/log="_s + q(log()) };
    }
    // Runs the program with root() as its root and returns its exit code, merged console output
    // and the log file's text, read after the program ends.
    Outcome install(QStringList argv) { return runProgram(argv, root(), log()); }
};

// One table row: the text of the details file, the edits to the command line, the expected exit
// status and install result, and a log substring that must appear.
struct InstallCase {
    // Used as the generated test name, so each row needs a unique name of only letters, digits and
    // underscores.
    const char* name;
    std::string details;
    QStringList drop; // options taken off the full line
    QStringList add;
    // Passed through processStatus before it is compared with the exit code; 0 is the successful
    // run.
    int status;
    bool installed; // the folder holds the product and the registry its place
    // Any substring of the log is enough, so rows quote only the distinctive part of a message.
    const char* logLine;
};

class InstallCases : public InstallQuiet, public ::testing::WithParamInterface<InstallCase> { };

TEST_P(InstallCases, ExitStatusDiskAndLog)
{
    const InstallCase& c = GetParam();
    // An empty details text leaves the file missing, which is how the DetailsFileMissing row is
    // produced.
    QStringList argv = installLine(details(c.details));
    // Each dropped option is matched as a prefix, so "/dir=" removes the argument whatever folder
    // follows it, and every matching argument goes.
    for (const QString& option : c.drop)
        argv.erase(std::remove_if(argv.begin(), argv.end(),
                       [&](const QString& a) { return a.startsWith(option); }),
            argv.end());
    // Added options go on after the drops, so a row cannot drop what it adds.
    argv += c.add;
    const Outcome result = install(argv);
    EXPECT_EQ(result.code, processStatus(c.status)) << result.output << result.log;
    // The program file and the Emplacement value must both follow c.installed: a refused run
    // leaves neither, and a successful run leaves both.
    EXPECT_EQ(fs::exists(folder() / "chrwres.exe"), c.installed);
    EXPECT_EQ(stored(u"Emplacement").has_value(), c.installed);
    EXPECT_NE(result.log.find(c.logLine), std::string::npos) << result.log;
    // A refusal must also leave no folder and no Name value, so nothing of a partial run remains.
    if (!c.installed) {
        EXPECT_FALSE(fs::exists(folder()));
        EXPECT_FALSE(stored(u"Name").has_value());
    }
}

// The lambda names each instance after its row, giving names such as
// Table/InstallCases.ExitStatusDiskAndLog/WithoutAccept. Rows that succeed expect status 0 and the
// log line that confirms the details were recorded. The refusals expect BadCommandLine for a
// faulty command line and InputRefused for a faulty or missing details file.
INSTANTIATE_TEST_SUITE_P(Table, InstallCases,
    ::testing::Values(InstallCase { "Installed", kDetails, {}, { u"/NoDownload"_s }, 0, true,
                          "La copie des fichiers d'installation de Chronalis est terminée." },
        InstallCase { "WithoutAccept", kDetails, { u"/accept"_s }, { u"/nodownload"_s },
            status::BadCommandLine, false,
            "n'ont pas été acceptées (option /accept) : rien n'a été installé." },
        InstallCase { "WithoutFolder", kDetails, { u"/dir="_s }, { u"/nodownload"_s },
            status::BadCommandLine, false, "L'option /dir=... manque" },
        InstallCase { "NameTooShort",
            "[Etablissement]\nNom de l'établissement = Lycée\n"
            "Adresse de l'établissement = 1 rue\nCode Postal = 1\n"
            "Ville = Lyon\n",
            {}, { u"/nodownload"_s }, status::InputRefused, false,
            "Attention ! Les champs obligatoires ne sont pas tous bien renseignés" },
        InstallCase { "CharacterTheRegistryCannotKeep", detailsWith("Lyon", "Lyon~2"), {},
            { u"/nodownload"_s }, status::InputRefused, false,
            "Le champ « Ville » contient un caractère qui ne peut pas être enregistré" },
        InstallCase { "DetailsFileMissing", "", {}, { u"/nodownload"_s }, status::InputRefused,
            false, "ne peut pas être lu" },
        // What Windows' own tools write: UTF-16 with its byte-order mark, UTF-8 with one, and
        // the typographic apostrophe of a word processor.
        InstallCase { "DetailsInUtf16", utf16WithBom(kDetails), {}, { u"/nodownload"_s }, 0, true,
            "Coordonnées de l'établissement enregistrées : Lycée des Moulins" },
        InstallCase { "DetailsInUtf8WithBom", "\xEF\xBB\xBF" + kDetails, {}, { u"/nodownload"_s },
            0, true, "Coordonnées de l'établissement enregistrées : Lycée des Moulins" },
        InstallCase { "TypographicApostrophe",
            detailsWith("Nom de l'établissement", "Nom de l’établissement"), {},
            { u"/nodownload"_s }, 0, true,
            "Coordonnées de l'établissement enregistrées : Lycée des Moulins" },
        InstallCase { "LabelNotFound", detailsWith("Code Postal = 69001\n", ""), {},
            { u"/nodownload"_s }, status::InputRefused, false,
            "ne contient pas le libellé obligatoire « Code Postal »" },
        InstallCase { "UnknownLabel", detailsWith("Fax", "Télécopie"), {}, { u"/nodownload"_s },
            status::InputRefused, false, "contient un libellé inconnu : « Télécopie »" }),
    [](const auto& param) { return std::string(param.param.name); });

// Without /nodownload the installer goes on to the download centre against the suite's vendor
// server. The package file reporting complet and the desktop shortcut show that both stages ran.
TEST_F(InstallQuiet, InstallsThenStartsTheDownloadCentreUnattended)
{
    const Outcome result = install(installLine(details()));
    EXPECT_EQ(result.code, 0) << result.output << result.log;
    EXPECT_NE(readText(folder() / "paquet-installe.txt").find("complet"), std::string::npos);
    EXPECT_TRUE(fs::exists(root() / "Public/Desktop" / "Chronalis 14.0.LNK"));
    // One log for both programs, in order.
    const std::size_t copied = result.log.find("[install] Finalisation de l'installation");
    const std::size_t downloaded = result.log.find("[vexinstall] Installation terminée.");
    // Both positions are checked before they are compared, since npos would otherwise rank as the
    // largest position.
    ASSERT_NE(copied, std::string::npos) << result.log;
    ASSERT_NE(downloaded, std::string::npos) << result.log;
    // The installer's final step must be logged before the download centre's end, so the two
    // programs ran in sequence into the one file.
    EXPECT_LT(copied, downloaded);
    // The details are stored scrambled, never in the log.
    EXPECT_TRUE(stored(u"Name").has_value());
    EXPECT_EQ(readText(root() / "var/lib/vexcd/HKLM.reg").find("Moulins"), std::string::npos);
}

TEST_F(InstallQuiet, SecondRunChangesNothing)
{
    // The first run must succeed, or the snapshots below would compare the results of two
    // failures.
    ASSERT_EQ(install(installLine(details()) << u"/nodownload"_s).code, 0);
    // The registry store file and the program bytes are snapshots. The second run must leave both
    // byte-for-byte equal and log that the details already recorded are kept.
    const std::string store = readText(root() / "var/lib/vexcd/HKLM.reg");
    const std::string program = readText(folder() / "chrwres.exe");
    const Outcome again = install(installLine(details()) << u"/nodownload"_s);
    EXPECT_EQ(again.code, 0) << again.log;
    EXPECT_EQ(readText(root() / "var/lib/vexcd/HKLM.reg"), store);
    EXPECT_EQ(readText(folder() / "chrwres.exe"), program);
    EXPECT_NE(again.log.find("déjà enregistrées sont conservées"), std::string::npos);
}

TEST_F(InstallQuiet, UninstallFromTheInstalledFolder)
{
    ASSERT_EQ(install(installLine(details())).code, 0);
    ASSERT_TRUE(fs::exists(root() / "Public/Desktop" / "Chronalis 14.0.LNK"));
    // The installer stays in the folder as its uninstaller.
    ASSERT_TRUE(fs::exists(folder() / "install"));
    // Without rights on the registry store nothing is reported as done.
    fs::create_directories(log().parent_path());
    // The log folder is given to nobody so the unprivileged run can write its log, while the
    // registry store keeps its owner.
    handOver(log().parent_path());
    // nobody() returns nullopt when the run cannot be wrapped. In that case only this refused half
    // is skipped, and the uninstall below still runs.
    if (std::optional<QStringList> argv = nobody(
            { q(folder() / "install"), u"/quiet"_s, u"/uninstall"_s, u"/log="_s + q(log()) })) {
        const Outcome refused = install(*argv);
        EXPECT_EQ(refused.code, processStatus(status::AccessDenied))
            << refused.output << refused.log;
        // The refused run must leave the product key in place.
        EXPECT_TRUE(platform::current().registry().keyExists(kProductKey));
        EXPECT_NE(
            refused.log.find("La base de registre n'a pas pu être mise à jour"), std::string::npos)
            << refused.log;
    }
    // Run by the test's own user, the same command removes the key, the shortcut and the program
    // file.
    const Outcome result
        = install({ q(folder() / "install"), u"/quiet"_s, u"/uninstall"_s, u"/log="_s + q(log()) });
    EXPECT_EQ(result.code, 0) << result.output << result.log;
    EXPECT_FALSE(platform::current().registry().keyExists(kProductKey));
    EXPECT_FALSE(fs::exists(root() / "Public/Desktop" / "Chronalis 14.0.LNK"));
    EXPECT_FALSE(fs::exists(folder() / "chrwres.exe"));
    EXPECT_NE(result.log.find("La désinstallation de votre logiciel a réussi."), std::string::npos);
    // From the media, "/uninstall" is a mistake.
    EXPECT_EQ(
        install({ q(media() / "install"), u"/quiet"_s, u"/uninstall"_s, u"/log="_s + q(log()) })
            .code,
        processStatus(status::BadCommandLine));
}

TEST_F(InstallQuiet, MissingMediaFolderIsACopyFailure)
{
    // Works on a copy so the suite's shared media stays whole for the tests that follow.
    const fs::path copy = root() / "media";
    fs::copy(media(), copy, fs::copy_options::recursive);
    // Removing one source folder of the copy makes the file copy fail. The status is Failed rather
    // than a refusal of input, and the log names both the missing source and the failed copy.
    fs::remove_all(copy / "ishield" / "CHRr" / "22");
    const Outcome result
        = runProgram({ q(copy / "install"), u"/quiet"_s, u"/accept"_s, u"/dir="_s + q(folder()),
                         u"/details="_s + q(details()), u"/log="_s + q(log()), u"/nodownload"_s },
            root(), log());
    EXPECT_EQ(result.code, processStatus(status::Failed)) << result.output << result.log;
    EXPECT_NE(result.log.find("dossier source introuvable"), std::string::npos) << result.log;
    EXPECT_NE(
        result.log.find("Un problème est survenu à la copie des fichiers dans"), std::string::npos);
}

// As nobody: a folder it cannot write to is refused like the wizard's folder page does; with
// a folder of its own, the registry store it cannot change stops the installation.
TEST_F(InstallQuiet, RightsRefusals)
{
    // The log folder and the details file are given to nobody so the run can write its log and
    // read its input. The parent of the target folder stays out of its reach.
    fs::create_directories(log().parent_path());
    handOver(log().parent_path());
    const fs::path detailsFile = details();
    handOver(detailsFile);
    std::optional<QStringList> argv = nobody(installLine(detailsFile) << u"/nodownload"_s);
    // An empty result means the process cannot run as nobody.
    if (!argv)
        GTEST_SKIP() << "needs root to run the installer as nobody";
    // First run: the folder cannot be created, which is refused as input with the message about
    // missing rights.
    Outcome result = install(*argv);
    EXPECT_EQ(result.code, processStatus(status::InputRefused)) << result.output << result.log;
    EXPECT_NE(result.log.find("Vous ne disposez pas des droits nécessaires pour créer un fichier"),
        std::string::npos)
        << result.log;

    // Second run: nobody owns the folder, so the folder check passes and the registry store it
    // cannot change stops the run with AccessDenied, with no program file copied.
    fs::create_directories(folder());
    handOver(folder());
    result = install(*argv);
    EXPECT_EQ(result.code, processStatus(status::AccessDenied)) << result.output << result.log;
    EXPECT_NE(result.log.find("n'ont pas pu être enregistrées dans la base de registre"),
        std::string::npos)
        << result.log;
    EXPECT_FALSE(fs::exists(folder() / "chrwres.exe"));
}

// The window takes "ISHIELD" and "Commun" for a media, as Windows names them alike.
TEST_F(InstallQuiet, MediaFoldersInAnyCase)
{
    const fs::path copy = root() / "media";
    fs::copy(media(), copy, fs::copy_options::recursive);
    // The renames happen on a copy, leaving the shared media's folders in lower case.
    fs::rename(copy / "ishield", copy / "ISHIELD");
    fs::rename(copy / "commun", copy / "Commun");
    const Outcome result
        = runProgram({ q(copy / "install"), u"/quiet"_s, u"/accept"_s, u"/dir="_s + q(folder()),
                         u"/details="_s + q(details()), u"/log="_s + q(log()), u"/nodownload"_s },
            root(), log());
    EXPECT_EQ(result.code, 0) << result.output << result.log;
    EXPECT_TRUE(fs::exists(folder() / "chrwres.exe"));

    // Without the common folder the copy is not recognised as a media, which gives BadCommandLine,
    // and the message must not mention /uninstall.
    fs::remove_all(copy / "Commun");
    const Outcome refused
        = runProgram({ q(copy / "install"), u"/quiet"_s, u"/accept"_s, u"/dir="_s + q(folder()),
                         u"/details="_s + q(details()), u"/log="_s + q(log()) },
            root(), log());
    EXPECT_EQ(refused.code, processStatus(status::BadCommandLine));
    EXPECT_NE(refused.log.find("n'est pas un support d'installation"), std::string::npos);
    EXPECT_EQ(refused.log.find("/uninstall"), std::string::npos) << refused.log;
}

// A copy of the installed folder is not the installation: its uninstallation would take the
// installed product's key and establishment details.
TEST_F(InstallQuiet, UninstallOnlyFromTheInstalledFolder)
{
    // Installs without the download stage, then copies the whole installed folder, including its
    // installer.
    ASSERT_EQ(install(installLine(details()) << u"/nodownload"_s).code, 0);
    const fs::path copy = root() / "copie";
    fs::copy(folder(), copy, fs::copy_options::recursive);
    const Outcome result
        = install({ q(copy / "install"), u"/quiet"_s, u"/uninstall"_s, u"/log="_s + q(log()) });
    // Uninstalling from the copy must be refused and must change nothing: the Name value and the
    // copy's program file both remain.
    EXPECT_EQ(result.code, processStatus(status::BadCommandLine)) << result.output << result.log;
    EXPECT_NE(result.log.find("n'est pas celui où Chronalis est installé"), std::string::npos)
        << result.log;
    EXPECT_TRUE(stored(u"Name").has_value());
    EXPECT_TRUE(fs::exists(copy / "chrwres.exe"));

    // Nor from a folder when the key names none.
    platform::current()
        .registry()
        .openKey(kProductKey, platform::KeyAccess::FullAccess)
        ->deleteValue(u"Emplacement");
    // With Emplacement deleted, even the real folder is refused, and the details stay stored.
    EXPECT_EQ(
        install({ q(folder() / "install"), u"/quiet"_s, u"/uninstall"_s, u"/log="_s + q(log()) })
            .code,
        processStatus(status::BadCommandLine));
    EXPECT_TRUE(stored(u"Name").has_value());
}

// The unattended run tells how to try again in its own words.
TEST_F(InstallQuiet, UninstallThatCannotDeleteTheProgramSaysToRunAgain)
{
    ASSERT_EQ(install(installLine(details()) << u"/nodownload"_s).code, 0);
    // The log folder, the registry store folder and the Desktop folder under root are given to
    // nobody, but the installed folder is not, so deleting the program is the step that fails.
    fs::create_directories(log().parent_path());
    handOver(log().parent_path());
    handOver(root() / "var" / "lib" / "vexcd");
    handOver(root() / "Desktop");
    std::optional<QStringList> argv
        = nobody({ q(folder() / "install"), u"/quiet"_s, u"/uninstall"_s, u"/log="_s + q(log()) });
    if (!argv)
        GTEST_SKIP() << "needs root to run the uninstaller as nobody";
    // The expected result is AccessDenied and a log that reports the undeleted program and says to
    // run the command again. No text may quote Désinstaller.
    const Outcome result = install(*argv);
    EXPECT_EQ(result.code, processStatus(status::AccessDenied)) << result.output << result.log;
    EXPECT_NE(result.log.find("n'a pas pu être supprimé"), std::string::npos) << result.log;
    EXPECT_NE(result.log.find("relancez la commande"), std::string::npos) << result.log;
    EXPECT_EQ(result.log.find("Désinstaller\""), std::string::npos) << result.log;
}

// The registry refuses the folder's place: the rights failure, and the folders this run
// made are gone again.
TEST_F(InstallQuiet, FolderPlaceNotRecordedIsARightsFailure)
{
    // A first install by the test's own user records the original folder's place.
    ASSERT_EQ(install(installLine(details()) << u"/nodownload"_s).code, 0);
    fs::create_directories(log().parent_path());
    handOver(log().parent_path());
    // A folder owned by nobody, so the run can create its ecoles/Chronalis subfolders; the
    // registry store is not handed over.
    const fs::path own = root() / "libre";
    fs::create_directories(own);
    handOver(own);
    const fs::path detailsFile = details();
    handOver(detailsFile);
    const fs::path elsewhere = own / "ecoles" / "Chronalis";
    std::optional<QStringList> argv
        = nobody({ q(media() / "install"), u"/quiet"_s, u"/accept"_s, u"/dir="_s + q(elsewhere),
            u"/details="_s + q(detailsFile), u"/log="_s + q(log()), u"/nodownload"_s });
    if (!argv)
        GTEST_SKIP() << "needs root to run the installer as nobody";
    // Recording the new place fails with AccessDenied. The ecoles folder this run made must be
    // gone, and Emplacement must still name the first installation.
    const Outcome result = install(*argv);
    EXPECT_EQ(result.code, processStatus(status::AccessDenied)) << result.output << result.log;
    EXPECT_NE(
        result.log.find("n'a pas pu être enregistré dans la base de registre"), std::string::npos)
        << result.log;
    EXPECT_FALSE(fs::exists(own / "ecoles")) << "the folders this run created stay";
    EXPECT_EQ(stored(u"Emplacement"), q(folder()).toStdU16String());
}

TEST_F(InstallQuiet, ListedAmongInstalledProgramsUntilUninstalled)
{
    constexpr char16_t kEntry[]
        = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEXCD_CHR";
    ASSERT_EQ(install(installLine(details()) << u"/nodownload"_s).code, 0);
    auto entry = platform::current().registry().openKey(kEntry, platform::KeyAccess::ReadOnly);
    ASSERT_TRUE(entry);
    // The uninstaller path is quoted, so a folder containing spaces stays one program path.
    // QuietUninstallString must be exactly that path followed by /quiet /uninstall.
    const std::u16string uninstaller = u"\"" + (folder() / "install").u16string() + u"\"";
    EXPECT_EQ(entry->readString(u"DisplayName"), u"Chronalis");
    EXPECT_EQ(entry->readString(u"DisplayVersion"), u"22");
    EXPECT_EQ(entry->readString(u"Publisher"), u"VEXCD");
    EXPECT_EQ(entry->readString(u"InstallLocation"), folder().u16string());
    EXPECT_EQ(entry->readString(u"DisplayIcon"), (folder() / "chrwres.exe").u16string());
    EXPECT_EQ(entry->readString(u"UninstallString"), uninstaller);
    const std::optional<std::u16string> quiet = entry->readString(u"QuietUninstallString");
    EXPECT_EQ(quiet, uninstaller + u" /quiet /uninstall");
    // value_or(0) makes a missing EstimatedSize fail the comparison instead of dereferencing an
    // empty optional.
    EXPECT_GT(entry->readDword(u"EstimatedSize").value_or(0), 0u);
    EXPECT_EQ(entry->readDword(u"NoModify"), 1u);
    EXPECT_EQ(entry->readDword(u"NoRepair"), 1u);

    // Run as a removal tool runs it: the command line as written.
    ASSERT_TRUE(quiet);
    // splitCommand honours the double quotes, so the path comes back as a single argument. /log=
    // is appended only so the test can read this run's log.
    QStringList argv = QProcess::splitCommand(QString::fromStdU16String(*quiet));
    argv << u"/log="_s + q(log());
    const Outcome result = install(argv);
    EXPECT_EQ(result.code, 0) << result.output << result.log;
    // A successful quiet uninstall removes both the listing entry and the product key.
    EXPECT_FALSE(platform::current().registry().keyExists(kEntry));
    EXPECT_FALSE(platform::current().registry().keyExists(kProductKey));
}

// The rights of "Program Files" in mode bits, whatever the umask of whoever started it.
TEST_F(InstallQuiet, CreatedFolderHasProgramFilesRights)
{
    // With umask 0 the child inherits no mask, so the 0755 expected below (owner all, group and
    // others read and execute) must come from the mode the installer sets itself. The previous
    // mask is restored straight after the run.
    const mode_t before = ::umask(0);
    const Outcome result = install(installLine(details()) << u"/nodownload"_s);
    ::umask(before);
    ASSERT_EQ(result.code, 0) << result.log;
    const fs::perms perms = fs::status(folder()).permissions();
    EXPECT_EQ(perms & fs::perms::all,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);

    // A folder that was there keeps its rights, and the log says they are too wide.
    fs::remove_all(folder());
    fs::create_directories(folder());
    // A folder already there at 0777 keeps 0777. The run still succeeds, but its log must warn
    // that these rights let ordinary users in.
    fs::permissions(folder(), fs::perms::all);
    const Outcome again = install(installLine(details()) << u"/nodownload"_s);
    EXPECT_EQ(again.code, 0) << again.log;
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::all);
    EXPECT_NE(again.log.find("permettent aux utilisateurs ordinaires"), std::string::npos)
        << again.log;
}

// A link in the installation folder leads out of it: the copy does not write through it.
TEST_F(InstallQuiet, CopyDoesNotFollowALinkOutOfTheFolder)
{
    const fs::path outside = root() / "ailleurs";
    fs::create_directories(outside);
    fs::create_directories(folder());
    // folder()/dll becomes a link to a folder outside. The copy must fail with Failed and log the
    // unfollowed link, and the outside folder must stay empty while dll stays a link.
    fs::create_directory_symlink(outside, folder() / "dll");
    const Outcome result = install(installLine(details()) << u"/nodownload"_s);
    EXPECT_EQ(result.code, processStatus(status::Failed)) << result.log;
    EXPECT_NE(result.log.find("lien non suivi"), std::string::npos) << result.log;
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_symlink(folder() / "dll"));
}

TEST_F(InstallQuiet, UsageOnStandardOutput)
{
    // "/?" prints the usage and exits as a bad command line. The output holds both channels
    // merged, as startProgram sets them.
    const Outcome result = install({ q(media() / "install"), u"/?"_s });
    EXPECT_EQ(result.code, processStatus(status::BadCommandLine));
    EXPECT_NE(result.output.find("install /quiet /accept /dir=DOSSIER /details=FICHIER"),
        std::string::npos)
        << result.output;
}

} // namespace
} // namespace vex::test
