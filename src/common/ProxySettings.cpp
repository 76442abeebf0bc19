#include "common/ProxySettings.h"

#include "common/SimpleCrypt.h"
#include "common/ansi_text.h"
#include "strtoolkit/uStrUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <SimpleIni.h>

#include <string>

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

std::string enUtf8(const QString& texte)
{
    return texte.toUtf8().toStdString();
}

// The comments SimpleIni would drop, those that no section or key follows: the ones ending the
// file, or all of a file that holds nothing else.
struct Commentaires {
    QString debut;
    QString fin;
};

// Cuts off `texte` the comments SimpleIni would drop, to be written back around the rest.
Commentaires couperCommentaires(QString& texte)
{
    const QStringList lignes = texte.split(u'\n');
    qsizetype i = lignes.size() - 1;
    bool commentaire = false;
    for (; i >= 0; --i) {
        const QString ligne = lignes.at(i).trimmed();
        if (!ligne.isEmpty() && !ligne.startsWith(u';') && !ligne.startsWith(u'#'))
            break;
        commentaire = commentaire || !ligne.isEmpty();
    }
    if (!commentaire)
        return {};
    QStringList coupees = lignes.mid(i + 1);
    while (coupees.constLast().trimmed().isEmpty())
        coupees.removeLast();
    texte = i < 0 ? QString() : lignes.mid(0, i + 1).join(u'\n') + u'\n';
    QString resultat;
    for (QString ligne : coupees) {
        if (ligne.endsWith(u'\r'))
            ligne.chop(1);
        resultat += ligne + u'\n';
    }
    return i < 0 ? Commentaires { resultat, {} } : Commentaires { {}, resultat };
}

// Loads the settings file into `ini`, and the comments it would drop into `commentaires` when
// given; false when there is no file. Raises EIniFileException when a file is there but cannot
// be read.
bool charger(const QString& chemin, CSimpleIniA& ini, Commentaires* commentaires = nullptr)
{
    ini.SetUnicode(true);
    ini.SetSpaces(false); // "key=value", as the system's profile functions write it
    const QFileInfo info(chemin);
    if (!info.exists())
        return false;
    QFile fichier(chemin);
    if (!info.isFile() || !fichier.open(QIODevice::ReadOnly))
        throw EIniFileException(u"Impossible de lire le fichier "_s + cheminAffiche(chemin));
    const QByteArray octets = fichier.readAll();
    if (fichier.error() != QFileDevice::NoError)
        throw EIniFileException(u"Impossible de lire le fichier "_s + cheminAffiche(chemin));
    QString texte = common::decodeAnsi(octets);
    // The parser ends at a NUL: kept, it would hide the rest of the file, and a value written
    // after it would be lost.
    texte.remove(QChar(u'\0'));
    if (commentaires != nullptr)
        *commentaires = couperCommentaires(texte);
    if (ini.LoadData(enUtf8(texte)) < 0)
        throw EIniFileException(u"Impossible de lire le fichier "_s + cheminAffiche(chemin));
    return true;
}

// Replaces the file whole (temporary file, then rename), so that a failed write never leaves
// it half written. A file the user may not write is refused even where the folder would let a
// rename go through.
void enregistrer(const QString& chemin, const CSimpleIniA& ini, const Commentaires& commentaires)
{
    const QString erreur = u"Impossible d'écrire dans le fichier "_s + cheminAffiche(chemin);
    std::string texte;
    if (ini.Save(texte) < 0)
        throw EIniFileException(erreur);
    QString contenu = commentaires.debut + QString::fromUtf8(texte);
    if (!commentaires.fin.isEmpty() && !contenu.isEmpty() && !contenu.endsWith(u'\n'))
        contenu += u'\n';
    QByteArray octets = common::encodeAnsi(contenu + commentaires.fin);
    octets.replace("\r\n", "\n");
    octets.replace("\n", "\r\n");
    const QFileInfo info(chemin);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        throw EIniFileException(erreur);
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly))
        throw EIniFileException(erreur + u" : "_s + fichier.errorString());
    if (fichier.write(octets) != octets.size() || !fichier.commit())
        throw EIniFileException(erreur + u" : "_s + fichier.errorString());
}

QString valeur(const CSimpleIniA& ini, const QString& cle, const char* defaut)
{
    const std::string section = enUtf8(QString::fromUtf16(kSectionProxy));
    return QString::fromUtf8(ini.GetValue(section.c_str(), enUtf8(cle).c_str(), defaut));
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
        CSimpleIniA ini;
        if (!charger(FichierConfigProxy(place), ini))
            return false;
        return valeur(ini, QString::fromUtf16(kCleProxyServeur), "NONE") != u"NONE"_s;
    } catch (const std::exception&) {
        journaliser(place, u"HasCustomProxyConfig"_s,
            u"Impossible de lire la config proxy dans le fichier INI !"_s);
        return false;
    }
}

QString ReadDataFromConfig(const QString& key, const ProxySettingsPlace& place)
{
    const QString chemin = FichierConfigProxy(place);
    CSimpleIniA ini;
    if (!charger(chemin, ini)) {
        journaliser(place, u"ReadDataFromConfig"_s,
            u"Fichier "_s + cheminAffiche(chemin) + u" inexistant."_s);
        return {};
    }
    return valeur(ini, key, "");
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
    CSimpleIniA ini;
    Commentaires commentaires;
    charger(chemin, ini, &commentaires);
    const std::string section = enUtf8(QString::fromUtf16(kSectionProxy));
    ini.SetValue(section.c_str(), enUtf8(key).c_str(), enUtf8(chiffre.ResultAsHex()).c_str());
    enregistrer(chemin, ini, commentaires);
}

void DeleteDataFromConfig(const QString& key, const ProxySettingsPlace& place)
{
    const QString chemin = FichierConfigProxy(place);
    CSimpleIniA ini;
    Commentaires commentaires;
    if (!charger(chemin, ini, &commentaires))
        return;
    const std::string section = enUtf8(QString::fromUtf16(kSectionProxy));
    if (ini.Delete(section.c_str(), enUtf8(key).c_str()))
        enregistrer(chemin, ini, commentaires);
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
