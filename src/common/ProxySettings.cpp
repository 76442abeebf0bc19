#include "common/ProxySettings.h"

#include "common/SimpleCrypt.h"
#include "common/ansi_text.h"
#include "strtoolkit/uStrUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

using namespace Qt::StringLiterals;

namespace vex::common {

namespace {

const QString kContexteConfiguration = u"GetProxyConfiguration"_s;
const QString kErreurProxySysteme
    = u"Erreur lors de la lecture des paramètres de proxy système : "_s;

QString cheminAffiche(const QString& chemin)
{
    return QDir::toNativeSeparators(chemin);
}

// "wssntconfig.ini" as the system's profile functions read it, since Windows programs share it:
// a line ends at LF only (a lone CR stays inside its line, blanks at its ends do not count), a
// line "[name]" (up to its last "]") starts a section, any other line is a key "name=value",
// comments and an unclosed "[" included; a name or a value ends at a NUL. A key is looked up in
// the first section of its name only, and its first line there. The file is kept as its bytes:
// a write changes, adds or removes the key's own line and nothing else.
class FichierProfil {
public:
    // False when there is no file; raises EIniFileException when one is there but cannot be read.
    bool charger(const QString& chemin);
    // Empty when the key is missing or has no "=".
    std::optional<QString> valeur(const QString& cle) const;
    void ecrire(const QString& cle, const QString& valeur);
    // Whether a line was removed.
    bool supprimer(const QString& cle);
    void enregistrer(const QString& chemin) const;

private:
    struct Entree {
        enum Genre { Vide, Section, Cle } genre = Vide;
        QString nom;
        std::optional<QString> valeur;
    };
    static Entree lire(const QByteArray& ligne);
    qsizetype section() const;
    QList<qsizetype> lignesDe(const QString& cle) const;
    // Ends the last line with CR LF when it has no LF.
    void terminer();
    void insererApres(qsizetype i, const QString& texte);

    QList<QByteArray> lignes_ { QByteArray() }; // without their LF; the last is empty after one
    QList<Entree> entrees_ { Entree() };
};

bool blanc(QChar c)
{
    return c.isSpace() || c == u'\x1a'; // CR is one, and the DOS end of file
}

QString sansBlancs(QString texte)
{
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && blanc(texte.at(debut)))
        ++debut;
    while (fin > debut && blanc(texte.at(fin - 1)))
        --fin;
    return texte.mid(debut, fin - debut);
}

QString avantNul(const QString& texte)
{
    const qsizetype nul = texte.indexOf(QChar(u'\0'));
    return nul < 0 ? texte : texte.left(nul);
}

bool memeNom(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

FichierProfil::Entree FichierProfil::lire(const QByteArray& ligne)
{
    const QString texte = sansBlancs(common::decodeAnsi(ligne));
    if (texte.isEmpty())
        return {};
    const qsizetype crochet = texte.lastIndexOf(u']');
    if (texte.front() == u'[' && crochet > 0)
        return { Entree::Section, avantNul(texte.mid(1, crochet - 1)), {} };
    const qsizetype egal = texte.indexOf(u'=');
    if (egal < 0)
        return { Entree::Cle, avantNul(texte), {} };
    return { Entree::Cle, avantNul(sansBlancs(texte.left(egal))),
        avantNul(sansBlancs(texte.mid(egal + 1))) };
}

bool FichierProfil::charger(const QString& chemin)
{
    const QFileInfo info(chemin);
    if (!info.exists())
        return false;
    QFile fichier(chemin);
    if (!info.isFile() || !fichier.open(QIODevice::ReadOnly))
        throw EIniFileException(u"Impossible de lire le fichier "_s + cheminAffiche(chemin));
    const QByteArray octets = fichier.readAll();
    if (fichier.error() != QFileDevice::NoError)
        throw EIniFileException(u"Impossible de lire le fichier "_s + cheminAffiche(chemin));
    lignes_ = octets.split('\n');
    entrees_.clear();
    for (const QByteArray& ligne : std::as_const(lignes_))
        entrees_.append(lire(ligne));
    return true;
}

qsizetype FichierProfil::section() const
{
    const QString nom = QString::fromUtf16(kSectionProxy);
    for (qsizetype i = 0; i < entrees_.size(); ++i)
        if (entrees_.at(i).genre == Entree::Section && memeNom(entrees_.at(i).nom, nom))
            return i;
    return -1;
}

QList<qsizetype> FichierProfil::lignesDe(const QString& cle) const
{
    QList<qsizetype> trouvees;
    const qsizetype debut = section();
    if (debut < 0)
        return trouvees;
    for (qsizetype i = debut + 1; i < entrees_.size() && entrees_.at(i).genre != Entree::Section;
         ++i)
        if (entrees_.at(i).genre == Entree::Cle && memeNom(entrees_.at(i).nom, cle))
            trouvees.append(i);
    return trouvees;
}

std::optional<QString> FichierProfil::valeur(const QString& cle) const
{
    const QList<qsizetype> trouvees = lignesDe(cle);
    if (trouvees.isEmpty() || !entrees_.at(trouvees.front()).valeur)
        return std::nullopt;
    QString texte = *entrees_.at(trouvees.front()).valeur;
    // The profile functions drop the quotes around a value.
    if (texte.size() >= 2 && (texte.front() == u'"' || texte.front() == u'\'')
        && texte.back() == texte.front())
        texte = texte.mid(1, texte.size() - 2);
    return texte;
}

void FichierProfil::terminer()
{
    if (lignes_.last().isEmpty())
        return;
    if (!lignes_.last().endsWith('\r'))
        lignes_.last().append('\r');
    lignes_.append(QByteArray());
    entrees_.append(Entree());
}

void FichierProfil::insererApres(qsizetype i, const QString& texte)
{
    if (i == lignes_.size() - 1)
        terminer();
    lignes_.insert(i + 1, common::encodeAnsi(texte) + '\r');
    entrees_.insert(i + 1, lire(lignes_.at(i + 1)));
}

void FichierProfil::ecrire(const QString& cle, const QString& valeur)
{
    const QString ligne = cle + u'=' + valeur;
    const QList<qsizetype> trouvees = lignesDe(cle);
    if (!trouvees.isEmpty()) {
        const qsizetype i = trouvees.front();
        const bool cr = lignes_.at(i).endsWith('\r');
        lignes_[i] = common::encodeAnsi(ligne) + (cr ? "\r" : "");
        entrees_[i] = lire(lignes_.at(i));
        return;
    }
    qsizetype apres = section();
    if (apres < 0) {
        // A new section at the end, after a blank line as the system's functions write it.
        const bool vide = lignes_.size() == 1 && lignes_.front().isEmpty();
        terminer();
        if (!vide)
            insererApres(lignes_.size() - 2, QString());
        insererApres(lignes_.size() - 2, u'[' + QString::fromUtf16(kSectionProxy) + u']');
        insererApres(lignes_.size() - 2, ligne);
        return;
    }
    // After the section's last key, so that comments and blank lines closing it stay after it.
    for (qsizetype i = apres + 1; i < entrees_.size() && entrees_.at(i).genre != Entree::Section;
         ++i)
        if (entrees_.at(i).genre == Entree::Cle && !entrees_.at(i).nom.startsWith(u';')
            && !entrees_.at(i).nom.startsWith(u'#'))
            apres = i;
    insererApres(apres, ligne);
}

bool FichierProfil::supprimer(const QString& cle)
{
    const QList<qsizetype> trouvees = lignesDe(cle);
    for (auto i = trouvees.crbegin(); i != trouvees.crend(); ++i) {
        if (*i == lignes_.size() - 1) { // the last line: the LF before it stays
            lignes_.last().clear();
            // Field by field: a whole new Entree trips GCC's uninitialised-use warning.
            Entree& derniere = entrees_.last();
            derniere.genre = Entree::Vide;
            derniere.nom.clear();
            derniere.valeur.reset();
        } else {
            lignes_.removeAt(*i);
            entrees_.removeAt(*i);
        }
    }
    return !trouvees.isEmpty();
}

// Replaces the file whole (temporary file, then rename), so that a failed write never leaves
// it half written. A file the user may not write is refused even where the folder would let a
// rename go through.
void FichierProfil::enregistrer(const QString& chemin) const
{
    const QString erreur = u"Impossible d'écrire dans le fichier "_s + cheminAffiche(chemin);
    const QByteArray octets = lignes_.join('\n');
    const QFileInfo info(chemin);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        throw EIniFileException(erreur);
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly))
        throw EIniFileException(erreur + u" : "_s + fichier.errorString());
    if (fichier.write(octets) != octets.size() || !fichier.commit())
        throw EIniFileException(erreur + u" : "_s + fichier.errorString());
}

QString minusculesAscii(QString texte)
{
    for (QChar& c : texte)
        if (c >= u'A' && c <= u'Z')
            c = QChar(static_cast<char16_t>(c.unicode() + 32));
    return texte;
}

qint32 portOuDefaut(const QString& texte)
{
    bool ok = false;
    const int port = texte.toInt(&ok);
    return ok ? port : 80;
}

void viderSansProxy(TProxyData& data)
{
    data.Port = 80;
    data.UserName.clear();
    data.Password.clear();
    data.Host.clear();
    data.Activated = false;
}

// The value of the "http" entry of a "scheme=host:port;..." list, names compared without
// regard to case.
QString entreeHttp(const QString& liste)
{
    const strtoolkit::IStringList entrees = strtoolkit::MakeString(liste)->Split(u";"_s);
    for (const strtoolkit::IString& entree : *entrees) {
        const QString& texte = entree->GetVal();
        const qsizetype egal = texte.indexOf(u'=');
        if (egal >= 0 && minusculesAscii(texte.left(egal)) == u"http"_s)
            return texte.mid(egal + 1);
    }
    return {};
}

// Whether `liste` starts with "scheme=": letters only before its first "=".
bool commenceParSchema(const QString& liste)
{
    const qsizetype egal = liste.indexOf(u'=');
    if (egal <= 0)
        return false;
    for (qsizetype i = 0; i < egal; ++i) {
        const QChar c = liste.at(i);
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

void journaliser(const ProxySettingsPlace& place, const QString& contexte, const QString& texte)
{
    if (place.log)
        place.log(contexte, texte);
}

} // namespace

QString FichierConfigProxy(const ProxySettingsPlace& place)
{
    return QDir(place.folder).filePath(QString::fromUtf16(kFichierConfigProxy));
}

bool HasCustomProxyConfig(const ProxySettingsPlace& place)
{
    try {
        FichierProfil fichier;
        if (!fichier.charger(FichierConfigProxy(place)))
            return false;
        return fichier.valeur(QString::fromUtf16(kCleProxyServeur)).value_or(u"NONE"_s)
            != u"NONE"_s;
    } catch (const std::exception&) {
        journaliser(place, u"HasCustomProxyConfig"_s,
            u"Impossible de lire la config proxy dans le fichier INI !"_s);
        return false;
    }
}

QString ReadDataFromConfig(const QString& key, const ProxySettingsPlace& place)
{
    const QString chemin = FichierConfigProxy(place);
    FichierProfil fichier;
    if (!fichier.charger(chemin)) {
        journaliser(place, u"ReadDataFromConfig"_s,
            u"Fichier "_s + cheminAffiche(chemin) + u" inexistant."_s);
        return {};
    }
    return fichier.valeur(key).value_or(QString());
}

QString ReadCryptedDataFromConfig(const QString& key, const ProxySettingsPlace& place)
{
    TSimpleCrypt chiffre;
    TabByte octets;
    TSimpleCrypt::HexToTab(ReadDataFromConfig(key, place), octets);
    chiffre.Decrypter(octets);
    return chiffre.ResultAsString();
}

void WriteCryptedDataToConfig(
    const QString& key, const QString& value, const ProxySettingsPlace& place)
{
    TSimpleCrypt chiffre;
    chiffre.Crypter(value);
    const QString chemin = FichierConfigProxy(place);
    FichierProfil fichier;
    fichier.charger(chemin);
    fichier.ecrire(key, chiffre.ResultAsHex());
    fichier.enregistrer(chemin);
}

void DeleteDataFromConfig(const QString& key, const ProxySettingsPlace& place)
{
    const QString chemin = FichierConfigProxy(place);
    FichierProfil fichier;
    if (fichier.charger(chemin) && fichier.supprimer(key))
        fichier.enregistrer(chemin);
}

void SaveProxyConfiguration(const TProxyData& data, const ProxySettingsPlace& place)
{
    const QString cles[] = { QString::fromUtf16(kCleProxyServeur),
        QString::fromUtf16(kCleProxyPort), QString::fromUtf16(kCleProxyUserName),
        QString::fromUtf16(kCleProxyPassword), QString::fromUtf16(kCleProxyActive) };
    if (!data.Custom) {
        for (const QString& cle : cles)
            DeleteDataFromConfig(cle, place);
        return;
    }
    const QString valeurs[] = { data.Host, QString::number(data.Port), data.UserName, data.Password,
        data.Activated ? u"TRUE"_s : u"FALSE"_s };
    for (int i = 0; i < 5; ++i)
        WriteCryptedDataToConfig(cles[i], valeurs[i], place);
}

void GetProxyConfiguration(TProxyData& data, const ProxySettingsPlace& place, const QString& url)
{
    data.UserName.clear();
    data.Password.clear();
    data.Host.clear();
    data.Custom = HasCustomProxyConfig(place);
    if (data.Custom) {
        journaliser(place, kContexteConfiguration,
            u"Des informations de proxy personnalisées ont été trouvées dans le fichier de "
            u"configuration…"_s);
        data.Host = ReadCryptedDataFromConfig(QString::fromUtf16(kCleProxyServeur), place);
        data.Port
            = portOuDefaut(ReadCryptedDataFromConfig(QString::fromUtf16(kCleProxyPort), place));
        data.UserName = ReadCryptedDataFromConfig(QString::fromUtf16(kCleProxyUserName), place);
        data.Password = ReadCryptedDataFromConfig(QString::fromUtf16(kCleProxyPassword), place);
        data.Activated
            = minusculesAscii(ReadCryptedDataFromConfig(QString::fromUtf16(kCleProxyActive), place))
            == u"true"_s;
        return;
    }
    journaliser(place, kContexteConfiguration,
        u"Pas d'infos de proxy trouvées dans le fichier de config : lecture des paramètres "
        u"système…"_s);
    TProxyData systeme;
    try {
        GetSystemProxyInfo(url, systeme, place);
    } catch (const std::exception& e) {
        journaliser(place, kContexteConfiguration,
            kErreurProxySysteme + NomClasseErreur(e) + u' ' + MessageErreur(e));
        throw Exception(kErreurProxySysteme + MessageErreur(e));
    }
    data.Activated = systeme.Activated;
    data.Host = systeme.Host;
    data.UserName = systeme.UserName;
    data.Password = systeme.Password;
    data.Port = systeme.Port;
}

void GetSystemProxyInfo(const QString& url, TProxyData& data, const ProxySettingsPlace& place)
{
    viderSansProxy(data);
    try {
        TProxyInfo info;
        if (GetProxyInfoForUrl(url, info, place.platform) != 0)
            return;
        if (info.ProxyURL.isEmpty()) {
            data.Activated = false;
            return;
        }
        data.Activated = true;
        QString s = info.ProxyURL;
        // A per-scheme list may hold a single entry ("http=p1:8080"), without any ";"; an "="
        // after the address belongs to the credentials.
        if (s.contains(u';') || commenceParSchema(s))
            s = entreeHttp(s);
        const strtoolkit::IStringList morceaux = strtoolkit::MakeString(s)->Split(u"@"_s);
        if (morceaux->GetCount() == 2) {
            const strtoolkit::IStringList identite
                = strtoolkit::MakeString(morceaux->GetString(1))->Split(u":"_s);
            data.UserName = identite->GetString(0);
            if (identite->GetCount() >= 2)
                data.Password = identite->GetString(1);
            s = morceaux->GetString(0);
        }
        const strtoolkit::IStringList adresse = strtoolkit::MakeString(s)->Split(u":"_s);
        data.Host = adresse->GetString(0);
        if (adresse->GetCount() >= 2)
            data.Port = portOuDefaut(adresse->GetString(1));
    } catch (const std::exception& e) {
        viderSansProxy(data);
        journaliser(place, u"GetSystemProxyInfo"_s,
            u"Erreur lors de la lecture des infos de proxy : "_s + NomClasseErreur(e) + u' '
                + MessageErreur(e));
    }
}

quint32 GetProxyInfoForUrl(const QString& url, TProxyInfo& info, platform::Platform& platform)
{
    info = TProxyInfo();
    platform::SystemProxyConfig config;
    try {
        config = platform.currentUserProxyConfig();
    } catch (const platform::PlatformError&) {
        // The user's settings cannot be had: detect automatically instead.
        config = platform::SystemProxyConfig();
        config.autoDetect = true;
    }
    const auto machine = [&info, &platform] {
        const platform::SystemProxyConfig reglage = platform.machineProxyConfig();
        info.ProxyURL = QString::fromStdU16String(reglage.proxy);
        info.ProxyBypass = QString::fromStdU16String(reglage.proxyBypass);
        return !info.ProxyURL.isEmpty();
    };
    if (!config.autoDetect && config.autoConfigUrl.empty()) {
        info.ProxyURL = QString::fromStdU16String(config.proxy);
        info.ProxyBypass = QString::fromStdU16String(config.proxyBypass);
        if (info.ProxyURL.isEmpty())
            machine();
        return 0;
    }
    const platform::ProxyForUrl trouve = platform.proxyForUrl(url.toStdU16String(), config);
    if (!trouve.found)
        return machine() ? 0 : kErreurDetectionProxy;
    info.ProxyURL = QString::fromStdU16String(trouve.proxy);
    info.ProxyBypass = QString::fromStdU16String(trouve.proxyBypass);
    info.ProxyAutoDetected = true;
    return 0;
}

} // namespace vex::common
