// The installation context of `install`: one object per process, reached through
// TConfig::Get(), holding the product this build installs, the mode, the installation folder,
// the copy outcome and the establishment details.
#pragma once

#include "platform/platform.h"

#include <QString>

#include <functional>
#include <memory>

namespace vex::install {

// The establishment ("établissement") details, stored scrambled under the product key.
class TCoordEtablissement {
public:
    // The scrambler's seed, the same wherever the details are written and read.
    static constexpr quint32 GraineCoordonnees = 0x5C3A91E7u;

    QString Nom;
    QString Adresse;
    QString CodePostal;
    QString Ville;
    QString RNE;
    QString Telephone;
    QString Fax;
    QString Mail;

    void SetCoord(const QString& ANom, const QString& AAdresse, const QString& ACodePostal,
        const QString& AVille, const QString& ARNE, const QString& ATelephone, const QString& AFax,
        const QString& AMail);

    // Reversible scrambler for characters 32..125; applied twice with one seed it gives the
    // text back.
    static QString CoderCoordonnee(quint32 graine, const QString& texte);

    // Loads the stored details into this record; a missing key leaves it unchanged. The key is
    // opened read-only so that a user without write rights still reads.
    void LireCoordonnees(platform::Platform& platform = platform::current());
    // Stores this record: 1 on success, -1 when the key cannot be opened or created or a write
    // fails (values written before the failure stay).
    int EnregistrerCoordonnees(platform::Platform& platform = platform::current()) const;
    // Whether the stored name, address, postal code and town are all present.
    static bool CoordonneesCompletes(platform::Platform& platform = platform::current());
};

// The registry value names of the details, in writing order.
inline constexpr char16_t kValeurNom[] = u"Name";
inline constexpr char16_t kValeurAdresse[] = u"Adr";
inline constexpr char16_t kValeurCodePostal[] = u"CdP";
inline constexpr char16_t kValeurVille[] = u"Town";
inline constexpr char16_t kValeurRNE[] = u"ENum";
inline constexpr char16_t kValeurTelephone[] = u"Let";
inline constexpr char16_t kValeurFax[] = u"Xaf";
inline constexpr char16_t kValeurMail[] = u"@";
inline constexpr char16_t kValeurEmplacement[] = u"Emplacement";

class TConfig {
public:
    // Raises Exception("Don't call me directly!"): the context is only reached through Get().
    TConfig();
    TConfig(const TConfig&) = delete;
    TConfig& operator=(const TConfig&) = delete;

    // The context of this process, created on the first call.
    static TConfig& Get();
    // Forgets the context: the next Get() starts afresh. For the test harness, between tests.
    static void Reinitialiser();

    int WindowsVersion() const { return FWindowsVersion; }
    bool IsInstallation() const { return FIsInstallation; }
    const QString& RegistreLogiciel() const { return FRegistreLogiciel; }
    const QString& NomLogiciel() const { return FNomLogiciel; }
    const QString& ExeName() const { return FExeName; }
    const QString& DossierInstall() const { return FDossierInstall; }
    bool CopieFichierOk() const { return FCopieFichierOk; }
    void SetCopieFichierOk(bool value) { FCopieFichierOk = value; }
    const QString& VersionLogiciel() const { return FVersionLogiciel; }
    TCoordEtablissement& CoordonneesEtablissement() { return FCoordonneesEtablissement; }

    void SetDesinstallation(bool AIsUninstall);
    // Stores the folder without its trailing path delimiter, if it has one.
    void SetDossierInstall(const QString& ADossier);

    // "\Software\VEXCD\" followed by the registry code.
    QString GetCleRegistreProduit() const;

    // The folder of the running executable, with its trailing delimiter.
    QString GetRepertoireProgramme() const;
    // Replaces the program folder (tests); an empty text restores the executable's folder.
    void SetRepertoireProgramme(const QString& dossier);

    // The system directory, or an empty text after handing `signalerErreur` the message to
    // show (a plain box with OK). Logic code cannot show boxes itself.
    QString GetRepertoireSysteme(const std::function<void(const QString&)>& signalerErreur,
        platform::Platform& platform = platform::current()) const;
    static QString MessageErreurRepertoireSysteme(int codeErreur);

    // The recorded installation folder; empty when the key or the value is missing. Reads the
    // key read-only, so that a user without write rights still gets it.
    QString LireEmplacement(platform::Platform& platform = platform::current()) const;

private:
    struct Interne { };
    explicit TConfig(Interne);
    static std::unique_ptr<TConfig>& instance();

    int FWindowsVersion = 4;
    bool FIsInstallation = true;
    QString FRegistreLogiciel;
    QString FNomLogiciel;
    QString FExeName;
    QString FDossierInstall;
    bool FCopieFichierOk = false;
    QString FVersionLogiciel;
    TCoordEtablissement FCoordonneesEtablissement;
    QString FRepertoireProgrammeForce;
};

} // namespace vex::install
