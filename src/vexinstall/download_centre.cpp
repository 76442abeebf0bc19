/*
 * Turns the product descriptor and the product table into the download centre's decisions: the
 * page titles, the version request key, the package file names, the local package path and the
 * shortcut's start folder. LireProduit() fills the identity fields that CleRequete(), the package
 * names and AppliquerTableProduits() read, so it is called before them.
 */
#include "vexinstall/download_centre.h"

#include "common/product_descriptor.h"
#include "common/product_table.h"
#include "platform/platform.h"
#include "vexinstall/package_file.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

namespace {

QString twoDigits(int number)
{
    // Pads 0 to 9 only: 7 gives "07" and 12 gives "12", while -3 stays "-3".
    return number < 10 && number >= 0 ? u'0' + QString::number(number) : QString::number(number);
}

QString fromPath(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

} // namespace

StartMode startModeFor(const QString& parameter)
{
    // The fields are, in order, full package enabled, update enabled, update checked, open the
    // page, install from CD. An empty parameter enables the full package, disables the update and
    // opens the page.
    if (parameter.isEmpty())
        return { true, false, false, true, false };
    if (parameter == u"cd"_s)
        return { true, false, false, true, true };
    if (parameter == u"sv"_s)
        return { false, true, true, true, false };
    if (parameter == u"choix"_s)
        return { true, true, false, false, false };
    // Any other parameter leaves both choices as they are and opens nothing.
    return {};
}

QString joinOneSeparator(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    // "C:\\Program Files" with "plfatm" gives "C:\\Program Files\\plfatm"; a folder with forward
    // slashes, with both kinds or with none gets '/'.
    QChar separator = folder.contains(u'\\') && !folder.contains(u'/') ? u'\\' : u'/';
    return folder + separator + name;
}

DownloadCentre::DownloadCentre(
    QString programFolder, Settings settings, platform::Platform& platform)
    : programFolder_(std::move(programFolder))
    , settings_(std::move(settings))
    , platform_(platform)
{
    // The trailing separator lets programFolder_ + FFichierDL form a path directly.
    if (!programFolder_.endsWith(u'/'))
        programFolder_ += u'/';
}

void DownloadCentre::TrouverDossierProgramFiles()
{
    DossierProgramFiles = fromPath(platform_.programFilesDirectory());
    try {
        // The registry is read only when the platform's folder does not exist. A missing key or
        // value keeps that folder.
        if (QFileInfo(DossierProgramFiles).isDir())
            return;
        auto key = platform_.registry().openKey(
            u"\\Software\\Microsoft\\Windows\\Currentversion\\", platform::KeyAccess::ReadOnly);
        if (!key)
            return;
        if (auto value = key->readString(u"ProgramFilesDir"))
            DossierProgramFiles = QString::fromStdU16String(*value);
    } catch (const std::exception&) {
        // A registry fault keeps the folder reached so far.
    }
}

std::optional<QString> DownloadCentre::LireProduit()
{
    common::ProductIdentity identity;
    std::optional<QString> failure;
    try {
        common::readDescriptorStrict(programFolder_, identity);
        // The customer page is set only when the descriptor was read without a fault.
        strPageDLSV = settings_.customerSpacePage;
    } catch (const common::DescriptorError& error) {
        failure = error.message();
    }
    // These are copied on both paths, so after a fault they hold whatever identity holds.
    _strNomLogiciel = identity.nom;
    _strCodeProduitTexte = identity.codeCourt;
    _nCodeProduitInt = identity.code;
    _nVersionInterne = identity.versionInterne;
    _strVersionForte = identity.version;
    _nVersionForte = identity.versionMajeure;

    // Without a name the titles stay empty, which keeps the window's designed captions.
    if (!_strNomLogiciel.isEmpty()) {
        titres.pnTitreLogiciel = _strNomLogiciel + u" - version "_s + _strVersionForte;
        titres.pnTitreDL_complete = u"Chronalis - version "_s + _strVersionForte;
        titres.pnTitreSECOURS_complete = titres.pnTitreLogiciel;
        titres.pnTitreDL_SV = u"Chronalis - version "_s + _strVersionForte;
        titres.pnTitreSECOURS_SV = titres.pnTitreDL_SV;
    }
    return failure;
}

QString DownloadCentre::CleRequete() const
{
    // Product 15 asks as "01"; product 7 with internal version 3 gives "0703".
    QString code = _nCodeProduitInt == 15 ? u"01"_s : twoDigits(_nCodeProduitInt);
    return code + twoDigits(_nVersionInterne);
}

void DownloadCentre::AppliquerTableProduits()
{
    blInstallationTerminee = false;
    strDemarrerDans.clear();
    std::optional<common::ProductRow> row = common::productByNumber(_nCodeProduitInt);
    // Without a table row, strDemarrerDans stays cleared and the exe name and arguments keep their
    // old values.
    if (!row)
        return;
    strNomExeFinal = row->downloadCentreExe;
    strDemarrerDans = _nCodeProduitInt == 12 ? joinOneSeparator(DossierProgramFiles, u"plfatm"_s)
                                             : programFolder_;
    strArguments.clear();
}

QString DownloadCentre::NomPaquetComplet() const
{
    return (u"inst"_s + _strCodeProduitTexte + QString::number(_nVersionForte) + u".exe"_s)
        .toLower();
}

QString DownloadCentre::NomPaquetMiseAJour() const
{
    return (u"SILENT"_s + _strCodeProduitTexte + QString::number(_nVersionForte) + u"sv.exe"_s)
        .toLower();
}

QString DownloadCentre::NomPaquetInteractif() const
{
    return (_strCodeProduitTexte + QString::number(_nVersionForte) + u"sv.exe"_s).toLower();
}

void DownloadCentre::ChoisirPaquetComplet()
{
    // A name chosen earlier is kept, such as the interactive update package set after a failed
    // update transfer. Partial files are then cleared only for this name.
    if (FFichierDL.isEmpty())
        FFichierDL = NomPaquetComplet();
    FFichierINSTALL_LOCAL = programFolder_ + FFichierDL;
    PackageFile::removeStalePartials(programFolder_, FFichierDL);
}

void DownloadCentre::ChoisirPaquetMiseAJour()
{
    if (FFichierDL.isEmpty())
        FFichierDL = NomPaquetMiseAJour();
    FFichierINSTALL_LOCAL = programFolder_ + FFichierDL;
    PackageFile::removeStalePartials(programFolder_, FFichierDL);
}

QString DownloadCentre::InformationsTechniques() const
{
    return u">>Informations techniques de version\n\nNom du logiciel : "_s + _strNomLogiciel
        + u"\nProduit : "_s + _strCodeProduitTexte + u"\nProduit interne : "_s
        + QString::number(_nCodeProduitInt) + u"\nVersion : "_s + QString::number(_nVersionForte)
        + u"\nVersion interne : "_s + QString::number(_nVersionInterne);
}

} // namespace vex::vexinstall
