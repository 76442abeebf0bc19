// The window and the unattended run of `client` on the same situations end with the same
// status.
#include "client/quiet_deployment.h"
#include "client/ui/enregistrement.h"
#include "client_fixture.h"
#include "common/run_log.h"
#include "platform/platform.h"
#include "scripted_seams.h"
#include "widgets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

// The documented values, written down.
constexpr int kSucces = 0;
constexpr int kEchec = 1603;
constexpr int kSourceAbsente = 1612;
constexpr int kAutreExecution = 1618;
constexpr int kRienADeployer = 0x20000015;

// Its product has a client row, and its code and version 14.0 give the shortcut name that
// blockShortcut occupies.
const std::string kChronalis = "01;8;14.0;CHRR;Chronalis;";
const std::string kPlanifia = "12;8;3.0;PLF;Planifia;"; // no client row

// One row of the table; each row runs once per face, and both faces must end with the same
// `status`.
struct Situation {
    const char* name;
    std::optional<std::string> descriptor;
    // Changes the environment after the installation folder and its dll/a.dll exist, and before
    // the run starts.
    std::function<void(const fs::path& folder)> prepare;
    int status;
    QStringList boxes; // what the window shows, in order (answered OK)
    const char* logLine; // what the unattended run writes
};

// The blocking folder goes on both the user's desktop and the public one, so neither place can
// take the shortcut.
void blockShortcut()
{
    // A folder where the shortcut should go: it cannot be written, whatever the rights.
    for (const fs::path& desktop : { desktopFolder(), root() / "Public/Desktop" })
        fs::create_directories(desktop / "Chronalis 14.0.LNK");
}

// CopyFailedForAProductWithoutRow expects two boxes in this order: the copy error first, then the
// no-client-program notice. Its unattended log only has to contain the copy error.
// AnotherRunHoldsTheWorkstation prepares nothing, because the test body takes the machine lock
// itself.
const Situation kSituations[] = {
    { "Installed", kChronalis, [](const fs::path&) {}, kSucces, {},
        "L'installation de Chronalis est terminée." },
    { "ShortcutNotWritten", kChronalis, [](const fs::path&) { blockShortcut(); }, kEchec,
        { u"Impossible de créer le raccourci sur le bureau ("_s },
        "Impossible de créer le raccourci sur le bureau (" },
    { "CopyFailed", kChronalis, [](const fs::path&) { fs::remove_all(systemFolder()); }, kEchec,
        { u"Une erreur est survenue pendant la copie des fichiers dll"_s },
        "dossier système introuvable" },
    { "CopyFailedForAProductWithoutRow", kPlanifia,
        [](const fs::path&) { fs::remove_all(systemFolder()); }, kEchec,
        { u"Une erreur est survenue pendant la copie des fichiers dll"_s,
            u"aucun programme pour les postes clients"_s },
        "dossier système introuvable" },
    { "ProductWithoutRow", kPlanifia, [](const fs::path&) {}, kRienADeployer,
        { u"aucun programme pour les postes clients"_s },
        "aucun programme pour les postes clients" },
    { "NoDescriptor", std::nullopt, [](const fs::path&) {}, kSourceAbsente,
        { u"Fichier de configuration réseau non trouvé"_s },
        "Fichier de configuration réseau non trouvé" },
    { "AnotherRunHoldsTheWorkstation", kChronalis, [](const fs::path&) {}, kAutreExecution,
        { u"Une autre installation de ce poste est en cours"_s },
        "Une autre installation de ce poste est en cours" },
};

enum class Face { Window, Unattended };

// gtest calls these to print a failing parameter by name instead of as raw bytes.
void PrintTo(const Situation& s, std::ostream* out)
{
    *out << s.name;
}

void PrintTo(Face face, std::ostream* out)
{
    *out << (face == Face::Window ? "window" : "unattended");
}

class BothFaces : public ::testing::TestWithParam<std::tuple<Situation, Face>> {
protected:
    // The wait variable is set only for the lock case; clearing it after every test keeps it out
    // of the rows that follow.
    void TearDown() override { qunsetenv("VEXCD_ATTENTE_POSTE"); }
};

int runWindow(const Situation& s, const fs::path& folder)
{
    // Each expected box gets an OK answer queued before the window is built, so boxes raised while
    // it is built or identifies the product are answered too.
    for (const QString& box : s.boxes)
        messages().expect(ui::MessageAnswer::Ok, box);
    client::TfmEnregistrement window(withSeparator(folder));
    // When identification fails, the window is never shown and the status comes straight from
    // statutSortie.
    if (window.identifie()) {
        window.show();
        // The first click installs. A second click is needed only if the window stayed open to
        // offer Terminer, and either way the window must be closed at the end.
        click(&window, u"btSuivant"_s); // Installer
        if (window.isVisible())
            click(&window, u"btSuivant"_s); // Terminer
        EXPECT_FALSE(window.isVisible());
    }
    return exitCode(window.statutSortie());
}

int runUnattended(const Situation& s, const fs::path& folder)
{
    const fs::path logFile = root() / "client.log";
    int status = 0;
    {
        common::RunLog log(common::fromPath(logFile), u"client"_s);
        status = client::deploiementSilencieux(platform::current(), withSeparator(folder), log);
    }
    const std::string log = readFile(logFile);
    // Only a substring is required, since the written line may carry more, such as the detail
    // after "(" in the shortcut case.
    EXPECT_NE(log.find(s.logLine), std::string::npos) << log;
    return status;
}

TEST_P(BothFaces, EndWithTheSameStatus)
{
    const auto& [s, face] = GetParam();
    const fs::path folder = installationFolder(s.descriptor);
    // Every situation has one dll to copy, so both the copy failures and the lock check have a
    // file at stake.
    writeFile(folder / "dll/a.dll", "a");
    s.prepare(folder);
    std::unique_ptr<platform::MachineLock> held;
    // Nothing else holds the lock, so taking it with a zero timeout must succeed; the run then
    // sees VEXCD_ATTENTE_POSTE set while it tries for the same lock.
    if (s.status == kAutreExecution) {
        // The runs' own lock, held here as another run would hold it.
        held = platform::current().lockMachineWide("client-poste", std::chrono::seconds(0));
        ASSERT_NE(held, nullptr);
        qputenv("VEXCD_ATTENTE_POSTE", "1");
    }
    const int status = face == Face::Window ? runWindow(s, folder) : runUnattended(s, folder);
    EXPECT_EQ(status, s.status);
    if (s.status == kAutreExecution) {
        // With the lock held by the test, the run must stop before copying; a.dll in the system
        // folder would show that work was done without the lock.
        EXPECT_FALSE(fs::exists(systemFolder() / "a.dll")) << "copied without the lock";
    }
}

// Seven situations under two faces make fourteen tests, named like Installed_Window or
// NoDescriptor_Unattended.
INSTANTIATE_TEST_SUITE_P(Table, BothFaces,
    ::testing::Combine(
        ::testing::ValuesIn(kSituations), ::testing::Values(Face::Window, Face::Unattended)),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name)
            + (std::get<1>(test.param) == Face::Window ? "_Window" : "_Unattended");
    });

} // namespace
} // namespace vex::test
