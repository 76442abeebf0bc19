/*
 * Holds the per-process installation context and the establishment details kept under the product
 * registry key. TConfig::Get builds the single context lazily behind a private tag, and its
 * product key path is what every registry access here opens. The details go through the kChamps
 * table, which pairs each value name with a TCoordEtablissement member, so reading and writing
 * visit the same values. Each value is scrambled by CoderCoordonnee with the shared seed. Registry
 * failures arrive as PlatformError and are turned into empty results, false or -1.
 */
#include "install/core/UConfig.h"

#include "common/program_folder.h"
#include "install/core/Erreurs.h"

#include <QDir>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

// Pairs a registry value name with the member it fills; one table serves both reading and writing,
// so the two cannot disagree on names.
struct ChampCoordonnee {
    const char16_t* valeur;
    QString TCoordEtablissement::*champ;
};

// Writing order of the values.
const std::array<ChampCoordonnee, 8> kChamps { {
    { kValeurNom, &TCoordEtablissement::Nom },
    { kValeurAdresse, &TCoordEtablissement::Adresse },
    { kValeurCodePostal, &TCoordEtablissement::CodePostal },
    { kValeurVille, &TCoordEtablissement::Ville },
    { kValeurRNE, &TCoordEtablissement::RNE },
    { kValeurTelephone, &TCoordEtablissement::Telephone },
    { kValeurFax, &TCoordEtablissement::Fax },
    { kValeurMail, &TCoordEtablissement::Mail },
} };

std::u16string versU16(const QString& text)
{
    return text.toStdU16String();
}

QString lireValeur(const platform::RegistryKey& cle, const char16_t* nom)
{
    std::optional<std::u16string> valeur = cle.readString(nom);
    // A missing value reads as an empty text; a PlatformError from the read is left to the
    // callers, which catch it.
    return valeur ? QString::fromStdU16String(*valeur) : QString();
}

// The product key opened read-only, nullptr when it cannot be read.
std::unique_ptr<platform::RegistryKey> ouvrirEnLecture(platform::Platform& platform)
{
    // Calls TConfig::Get(), so the context is created here if nothing asked for it yet; a
    // PlatformError on opening becomes nullptr.
    try {
        return platform.registry().openKey(
            versU16(TConfig::Get().GetCleRegistreProduit()), platform::KeyAccess::ReadOnly);
    } catch (const platform::PlatformError&) {
        return nullptr;
    }
}

// The stored details, unscrambled.
TCoordEtablissement lireStockees(const platform::RegistryKey& cle)
{
    TCoordEtablissement lues;
    for (const ChampCoordonnee& c : kChamps)
        lues.*c.champ = TCoordEtablissement::CoderCoordonnee(
            TCoordEtablissement::GraineCoordonnees, lireValeur(cle, c.valeur));
    return lues;
}

} // namespace

void TCoordEtablissement::SetCoord(const QString& ANom, const QString& AAdresse,
    const QString& ACodePostal, const QString& AVille, const QString& ARNE,
    const QString& ATelephone, const QString& AFax, const QString& AMail)
{
    Nom = ANom;
    Adresse = AAdresse;
    CodePostal = ACodePostal;
    Ville = AVille;
    RNE = ARNE;
    Telephone = ATelephone;
    Fax = AFax;
    Mail = AMail;
}

QString TCoordEtablissement::CoderCoordonnee(quint32 graine, const QString& texte)
{
    quint32 etat = graine;
    QString resultat;
    resultat.reserve(texte.size());
    for (const QChar c : texte) {
        // The state advances once per character, so each position's key depends only on the seed
        // and the index, never on the text: that is what lets the same seed unscramble.
        etat = etat * 134775813u + 1u;
        // Scales the 32-bit state to 0..124: a state of 2^31 gives (2^31 * 125) >> 32 = 62.
        const auto k = static_cast<char16_t>((quint64 { etat } * 125u) >> 32);
        const char16_t x = k ^ c.unicode();
        // A character whose result would fall outside 32..125 is kept unchanged.
        resultat.append(x >= 32 && x <= 125 ? QChar(x) : c);
    }
    return resultat;
}

void TCoordEtablissement::LireCoordonnees(platform::Platform& platform)
{
    std::unique_ptr<platform::RegistryKey> cle = ouvrirEnLecture(platform);
    if (!cle)
        return;
    // Reads into a temporary first, so a failure halfway leaves this record untouched.
    TCoordEtablissement lues;
    try {
        lues = lireStockees(*cle);
    } catch (const platform::PlatformError&) {
        return;
    }
    SetCoord(lues.Nom, lues.Adresse, lues.CodePostal, lues.Ville, lues.RNE, lues.Telephone,
        lues.Fax, lues.Mail);
}

int TCoordEtablissement::EnregistrerCoordonnees(platform::Platform& platform) const
{
    try {
        std::unique_ptr<platform::RegistryKey> cle = platform.registry().openKey(
            versU16(TConfig::Get().GetCleRegistreProduit()), platform::KeyAccess::Create);
        if (!cle)
            return -1;
        for (const ChampCoordonnee& c : kChamps)
            cle->writeString(c.valeur, versU16(CoderCoordonnee(GraineCoordonnees, this->*c.champ)));
    } catch (const platform::PlatformError&) {
        return -1;
    }
    return 1;
}

// Checks what is stored, not any object, which is why it is static; RNE, telephone, fax and mail
// may be empty.
bool TCoordEtablissement::CoordonneesCompletes(platform::Platform& platform)
{
    std::unique_ptr<platform::RegistryKey> cle = ouvrirEnLecture(platform);
    if (!cle)
        return false;
    try {
        const TCoordEtablissement lues = lireStockees(*cle);
        return !lues.Nom.isEmpty() && !lues.Adresse.isEmpty() && !lues.CodePostal.isEmpty()
            && !lues.Ville.isEmpty();
    } catch (const platform::PlatformError&) {
        return false;
    }
}

TConfig::TConfig()
{
    throw Exception(u"Don't call me directly!"_s);
}

// Only Get reaches this constructor, through the private Interne tag.
TConfig::TConfig(Interne)
    : FWindowsVersion(platform::current().windowsVersion())
    , FRegistreLogiciel(u"CHR"_s)
    , FNomLogiciel(u"Chronalis"_s)
    , FExeName(u"chrwres.exe"_s)
    , FVersionLogiciel(u"22"_s)
{ }

std::unique_ptr<TConfig>& TConfig::instance()
{
    // Function-local, so it is created on first use; Reinitialiser resets it and the next Get
    // builds a new context.
    static std::unique_ptr<TConfig> config;
    return config;
}

TConfig& TConfig::Get()
{
    std::unique_ptr<TConfig>& config = instance();
    if (!config)
        config.reset(new TConfig(Interne {}));
    return *config;
}

void TConfig::Reinitialiser()
{
    instance().reset();
}

void TConfig::SetDesinstallation(bool AIsUninstall)
{
    FIsInstallation = !AIsUninstall;
}

void TConfig::SetDossierInstall(const QString& ADossier)
{
    FDossierInstall = ADossier;
    // Only one delimiter is removed: "C:\Prog\" becomes "C:\Prog".
    if (FDossierInstall.endsWith(u'/') || FDossierInstall.endsWith(u'\\'))
        FDossierInstall.chop(1);
}

QString TConfig::GetCleRegistreProduit() const
{
    return u"\\Software\\VEXCD\\"_s + FRegistreLogiciel;
}

QString TConfig::GetRepertoireProgramme() const
{
    if (!FRepertoireProgrammeForce.isEmpty())
        return FRepertoireProgrammeForce;
    // programFolder gives "/" separators with a trailing "/"; they come back native, the trailing
    // one included.
    return QDir::toNativeSeparators(common::programFolder());
}

void TConfig::SetRepertoireProgramme(const QString& dossier)
{
    FRepertoireProgrammeForce = dossier;
    // Adds the native separator unless one is there: on Windows "C:\Test" becomes "C:\Test\". An
    // empty text stays empty, so the executable's folder is used again.
    if (!dossier.isEmpty() && !dossier.endsWith(u'/') && !dossier.endsWith(QDir::separator()))
        FRepertoireProgrammeForce += QDir::separator();
}

QString TConfig::MessageErreurRepertoireSysteme(int codeErreur)
{
    return u"Une erreur  est survenue à l'identification du répertoire système (code "_s
        + QString::number(codeErreur) + u')';
}

QString TConfig::GetRepertoireSysteme(
    const std::function<void(const QString&)>& signalerErreur, platform::Platform& platform) const
{
    int code = 0;
    // systemDirectory fills code when it fails, and that code goes into the message.
    std::optional<platform::fs::path> dossier = platform.systemDirectory(&code);
    if (!dossier) {
        // An empty callback is allowed; the failure then shows only as the empty result.
        if (signalerErreur)
            signalerErreur(MessageErreurRepertoireSysteme(code));
        return {};
    }
    return QString::fromStdU16String(dossier->u16string());
}

QString TConfig::LireEmplacement(platform::Platform& platform) const
{
    std::unique_ptr<platform::RegistryKey> cle = ouvrirEnLecture(platform);
    if (!cle)
        return {};
    try {
        // A PlatformError on the read, like a missing value, gives an empty text.
        return lireValeur(*cle, kValeurEmplacement);
    } catch (const platform::PlatformError&) {
        return {};
    }
}

} // namespace vex::install
