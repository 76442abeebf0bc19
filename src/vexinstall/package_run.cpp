#include "vexinstall/package_run.h"

#include "common/window_contract.h"
#include "platform/held_file.h"
#include "platform/platform.h"
#include "vexinstall/download_centre.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <future>
#include <thread>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString nomAffiche(const QString& fichier)
{
    return u"« "_s + QDir::toNativeSeparators(fichier) + u" »"_s;
}

} // namespace

ResultatExecution ExecuterEtAttendre(platform::Platform& platform, const QString& fichier,
    const QString& parametres, bool visible, WindowContract& window, platform::Attendance presence,
    const platform::HeldFile* tenu)
{
    Q_UNUSED(visible); // a package starts with its own window; hidden runs do not occur
    const QFileDevice::Permissions execute
        = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFile::permissions(fichier);
    if ((permissions & QFileDevice::ExeOwner) == 0)
        QFile::setPermissions(fichier, permissions | execute);
    // Last, just before the start: another file put at the package's name since its check.
    if (tenu && !tenu->isAt(toPath(fichier)))
        return { false,
            u"Le fichier "_s + nomAffiche(fichier)
                + u" a été remplacé depuis sa vérification : il n'est pas lancé."_s,
            std::nullopt };

    std::vector<std::string> arguments;
    if (!parametres.isEmpty())
        arguments.push_back(parametres.toStdString());
    // The wait runs beside the window, which keeps painting and answering. The package works in
    // its own folder rather than in whatever folder the centre was started from.
    std::future<std::optional<int>> fin = std::async(std::launch::async,
        [&platform, program = toPath(fichier), folder = toPath(QFileInfo(fichier).absolutePath()),
            arguments,
            presence] { return platform.runAndWait(program, arguments, folder, presence); });
    while (fin.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        window.tick();
    std::optional<int> code;
    try {
        code = fin.get();
    } catch (const std::exception&) {
        code.reset();
    }
    if (!code)
        return { false,
            u"Impossible de lancer le programme d'installation "_s + nomAffiche(fichier) + u"."_s,
            std::nullopt };
    if (!platform.isSuccessExitCode(*code))
        return { false,
            u"L'installation a échoué : le programme d'installation "_s + nomAffiche(fichier)
                + u" s'est terminé avec le code "_s + QString::number(*code) + u"."_s,
            code };
    return { true, {}, code };
}

void SupprimerManuels(platform::Platform& platform, const QString& programFolder)
{
    const QString folder = programFolder + u"manuel"_s;
    std::optional<std::filesystem::path> found = platform.resolveNoCase(toPath(folder));
    // A "manuel" that is a link leads out of the program folder: nothing there is ours.
    if (!found || platform.isLink(*found)
        || !QFileInfo(QString::fromStdU16String(found->u16string())).isDir())
        return;
    QDir manuels(QString::fromStdU16String(found->u16string()));
    // "*.pdf" as Windows matches it: without regard to case, whatever the attributes.
    const QStringList names
        = manuels.entryList({ u"*.pdf"_s }, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (!name.endsWith(u".pdf"_s, Qt::CaseInsensitive))
            continue;
        const QString file = manuels.filePath(name);
        if (platform.isLink(toPath(file)))
            continue;
        platform.setArchiveOnly(toPath(file));
        QFile::remove(file); // one that resists is skipped
    }
}

void CreerRaccourciBureau(platform::Platform& platform, const QString& cible, const QString& nom,
    const QString& demarrerDans, const QString& arguments, bool commun)
{
    const std::filesystem::path bureau
        = commun ? platform.commonDesktopDirectory() : platform.desktopDirectory();
    if (bureau.empty())
        throw platform::PlatformError("dossier du Bureau inconnu");
    // Windows always has it; one removed, or never made under a relocated root, is made again
    // as the shell makes a special folder asked for, so that the shortcut told is there.
    std::error_code error;
    std::filesystem::create_directories(bureau, error);
    if (std::error_code statut; !std::filesystem::is_directory(bureau, statut))
        throw platform::PlatformError("le dossier du Bureau "
                + QString::fromStdU16String(bureau.u16string()).toStdString()
                + " n'a pas pu être créé : " + error.message(),
            error.value());
    platform::ShellLink lien;
    lien.target = toPath(cible);
    lien.workingDirectory = toPath(demarrerDans);
    if (!arguments.isEmpty())
        lien.arguments = (u'"' + arguments + u'"').toStdU16String();
    lien.showCommand = 5;
    std::filesystem::path fichier = bureau / toPath(nom + u".LNK"_s);
    // The same shortcut whatever the case of its extension, as on Windows.
    if (std::optional<std::filesystem::path> existant = platform.resolveNoCase(fichier))
        fichier = *existant;
    platform.writeShellLink(fichier, lien);
}

void CreerDossierReseau(platform::Platform& platform, const QString& strNomExeFinal)
{
    if (strNomExeFinal != u"chrwres.exe"_s)
        return;
    QString programFiles = QString::fromStdU16String(platform.programFilesDirectory().u16string());
    if (!QFileInfo(programFiles).isDir()) {
        try {
            auto key = platform.registry().openKey(
                u"\\Software\\Microsoft\\Windows\\Currentversion\\", platform::KeyAccess::ReadOnly);
            if (key) {
                if (auto value = key->readString(u"ProgramFilesDir"))
                    programFiles = QString::fromStdU16String(*value);
            }
        } catch (const std::exception&) {
            // Registry faults are ignored: the folder below is then simply not made.
        }
    }
    const QString dossier = joinOneSeparator(programFiles, u"chronalis"_s);
    if (!QFileInfo(dossier).isDir())
        QDir().mkdir(dossier);
}

void Attendre(WindowContract& window, std::chrono::milliseconds duree)
{
    const auto fin = std::chrono::steady_clock::now() + duree;
    while (std::chrono::steady_clock::now() < fin) {
        window.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace vex::vexinstall
