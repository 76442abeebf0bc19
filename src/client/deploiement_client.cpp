/*
 * Copies the installation's dll tree into the system folder and counts each copied library through
 * InventairePoste, then finalises by writing the desktop shortcut and noting it in the record.
 * copierDll resets the result fields and sets compterBibliotheques_ only around its own copy, so
 * the per-file handler counts libraries only during that call. Missing files and exceptions are
 * reported through the window. Ticks between the file steps keep the window alive. Each
 * RetoursFenetre callback is checked before it is called, since either may be empty.
 */
#include "client/deploiement_client.h"

#include "client/bibliotheques_partagees.h"
#include "common/folder_walk.h"

#include <QDir>

#include <exception>
#include <system_error>

using namespace Qt::StringLiterals;

namespace vex::client {

// The state is held by value, so later changes to the caller's EtatInstallation do not reach this
// object.
DeploiementClient::DeploiementClient(platform::Platform& platform, WindowContract& fenetre,
    const EtatInstallation& etat, RetoursFenetre retours)
    : platform_(platform)
    , fenetre_(fenetre)
    , etat_(etat)
    , retours_(std::move(retours))
{ }

// The flag is set before the message is shown, whatever the answer.
void DeploiementClient::erreurCopieDll(const QString& texte)
{
    copieEchouee_ = true;
    fenetre_.show({ MessageIcon::None,
        u"Une erreur est survenue pendant la copie des fichiers dll sur votre système ("_s + texte
            + u')',
        MessageButtons::Ok, {} });
}

// The three results are reset here, so the accessors describe this run only.
void DeploiementClient::copierDll()
{
    nonCopies_.clear();
    copieEchouee_ = false;
    raccourciEchoue_ = false;
    try {
        std::optional<common::fs::path> systeme = platform_.systemDirectory();
        // A missing system folder goes down the exception path and becomes the shown error.
        if (!systeme)
            throw std::runtime_error("dossier système introuvable");
        // The flag is cleared on both the normal and the exception path, so a later direct call to
        // copierArborescence counts nothing.
        compterBibliotheques_ = true;
        copierArborescence(etat_.dossierInstall + u"dll/*.*"_s, common::fromPath(*systeme));
        compterBibliotheques_ = false;
        // A library kept because it is in use stays silent; one that is simply not there
        // would leave the product unable to start.
        if (!nonCopies_.isEmpty())
            erreurCopieDll(u"fichiers non copiés : "_s + nonCopies_.join(u", "_s));
    } catch (const std::exception& error) {
        compterBibliotheques_ = false;
        erreurCopieDll(QString::fromUtf8(error.what()));
    }
    // finaliser runs even after a copy error, so the shortcut is still attempted.
    if (retours_.activerMinuterie)
        retours_.activerMinuterie(false);
    finaliser();
}

void DeploiementClient::copierArborescence(const QString& source, const QString& destination)
{
    common::FolderWalkOptions options;
    options.missingFolder = common::MissingFolder::Skip;
    options.tick = [this] { fenetre_.tick(); };
    options.handleFile = [this](const common::WalkedFile& fichier) {
        // This must be measured before deleteCounterpart, which would otherwise make every file
        // look new.
        const bool existaitAvant = platform_.resolveNoCase(fichier.destination).has_value();
        common::deleteCounterpart(platform_, fichier);
        fenetre_.tick();
        // With Overwrite::No, a counterpart that could not be deleted (in use) is kept as it is.
        common::copyToDestination(platform_, fichier, common::Overwrite::No);
        common::setDestinationArchiveOnly(platform_, fichier);
        // Checking again after the copy tells a missing file from a present one. Only the file
        // name is listed as not copied. A present file is counted only during copierDll, and
        // compter raises std::runtime_error when the registry refuses.
        const std::optional<common::fs::path> copie = platform_.resolveNoCase(fichier.destination);
        if (!copie)
            nonCopies_.append(common::fromPath(fichier.destination.filename()));
        else if (compterBibliotheques_)
            compter(*copie, existaitAvant);
        fenetre_.tick();
    };
    // A file error sets the failure flag and shows its text, but it does not add to nonCopies_.
    options.fileError = [this](const QString& texte) {
        copieEchouee_ = true;
        fenetre_.show({ MessageIcon::None, texte, MessageButtons::Ok, {} });
    };
    common::walkFolder(platform_, source, destination, options);
}

// The timer is stopped before and after. The shortcut is made only for a product found in the
// table.
void DeploiementClient::finaliser()
{
    if (retours_.activerMinuterie)
        retours_.activerMinuterie(false);
    fenetre_.tick();
    if (retours_.afficherEtape)
        retours_.afficherEtape(u"Finalisation de l'installation"_s);
    if (etat_.produitConnu)
        creerRaccourci(etat_.dossierInstall + etat_.nomExecutable, etat_.nomRaccourci,
            etat_.argumentRaccourci);
    fenetre_.tick();
    if (retours_.activerMinuterie)
        retours_.activerMinuterie(false);
}

void DeploiementClient::creerRaccourci(
    const QString& cible, const QString& nom, const QString& argument)
{
    common::fs::path bureau
        = bureauCommun_ ? platform_.commonDesktopDirectory() : platform_.desktopDirectory();
    // Windows always has it; one removed, or never made under a relocated root, is made again
    // as the shell makes a special folder asked for, so that a finished run has its shortcut.
    std::error_code creation;
    // The creation error is kept only for the message shown when the folder is still not a
    // directory afterwards.
    if (!bureau.empty())
        common::fs::create_directories(bureau, creation);
    if (std::error_code ec; bureau.empty() || !common::fs::is_directory(bureau, ec)) {
        echecRaccourci(bureau.empty() ? u"dossier du Bureau inconnu"_s
                                      : u"le dossier du Bureau "_s + common::fromPath(bureau)
                    + u" n'a pas pu être créé : "_s + QString::fromLocal8Bit(creation.message()));
        return;
    }

    platform::ShellLink lien;
    lien.target = common::toPath(cible);
    // For "C:/Prog/chrw.exe" the working folder is "C:/Prog/"; with no '/', lastIndexOf gives -1
    // and the folder is empty.
    qsizetype separateur = cible.lastIndexOf(u'/');
    lien.workingDirectory = common::toPath(cible.left(separateur + 1));
    if (!argument.isEmpty())
        lien.arguments = (u'"' + QDir::toNativeSeparators(argument) + u'"').toStdU16String();
    lien.showCommand = 5;

    // The same shortcut whatever the case of its extension, as on Windows.
    common::fs::path fichier = bureau / common::toPath(nom + u".LNK"_s);
    if (std::optional<common::fs::path> existant = platform_.resolveNoCase(fichier))
        fichier = *existant;
    try {
        platform_.writeShellLink(fichier, lien);
    } catch (const std::exception& error) {
        echecRaccourci(QString::fromUtf8(error.what()));
        return;
    }
    try {
        // The record is updated only after the shortcut was written.
        InventairePoste(platform_, etat_.code).noterRaccourci(fichier);
    } catch (const platform::PlatformError&) {
        // The uninstallation still finds the shortcut by its name.
    }
}

// The flag is set before the message, so raccourciEchoue reports the failure whatever the answer.
void DeploiementClient::echecRaccourci(const QString& cause)
{
    raccourciEchoue_ = true;
    fenetre_.show(
        { MessageIcon::Error, u"Impossible de créer le raccourci sur le bureau ("_s + cause + u')',
            MessageButtons::Ok, {} });
}

// The PlatformError becomes a runtime_error carrying the file's name, which copierDll's catch
// shows in its copy error.
void DeploiementClient::compter(const platform::fs::path& copie, bool existaitAvant)
{
    try {
        InventairePoste(platform_, etat_.code).compterBibliotheque(copie, existaitAvant);
    } catch (const platform::PlatformError& error) {
        throw std::runtime_error(("Impossible d'enregistrer l'utilisation de "
            + copie.filename().string() + " (" + error.what() + ')'));
    }
}

} // namespace vex::client
