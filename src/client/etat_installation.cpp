/*
 * Turns the product descriptor found in an installation folder into the client's installation
 * state. It reads the descriptor leniently, looks the code up in the product table, and builds the
 * shortcut's name, argument and the window title.
 */
#include "client/etat_installation.h"

#include "common/product_descriptor.h"
#include "common/product_table.h"

using namespace Qt::StringLiterals;

namespace vex::client {

// No row, or a row without a client executable, gives nullopt. Code "01" gets the argument
// "chrw.env", and every other code gets none.
std::optional<ProduitClient> produitClient(const QString& code)
{
    std::optional<common::ProductRow> row = common::productByCode(code);
    if (!row || row->clientExe.isEmpty())
        return std::nullopt;
    // The main product reads its environment from a file beside it.
    QString argument = code == u"01"_s ? u"chrw.env"_s : QString();
    return ProduitClient { row->displayName, row->clientExe, argument };
}

std::optional<EtatInstallation> identifierProduit(const QString& dossierInstall)
{
    // Without a readable descriptor there is no state at all.
    std::optional<common::DescriptorLine> ligne = common::readDescriptorLenient(dossierInstall);
    if (!ligne)
        return std::nullopt;
    EtatInstallation etat;
    etat.dossierInstall = dossierInstall;
    etat.code = ligne->code;
    if (std::optional<ProduitClient> produit = produitClient(ligne->code)) {
        etat.nomAffiche = produit->nomAffiche;
        etat.nomExecutable = produit->nomExecutable;
        // For "C:/X/" the argument becomes "C:/X/chrw.env".
        etat.argumentRaccourci = dossierInstall + produit->argumentRelatif;
        etat.produitConnu = true;
    }
    // For an unknown product nomAffiche is empty, so the name is a space followed by the version.
    etat.nomRaccourci = etat.nomAffiche + u' ' + ligne->version;
    return etat;
}

QString titreFenetre(const QString& nomAffiche)
{
    // Only the exact name "Chronalis" gets the title without "client réseau".
    if (nomAffiche == u"Chronalis"_s)
        return nomAffiche + u" - Assistant installation"_s;
    return nomAffiche + u" - Assistant installation client réseau"_s;
}

} // namespace vex::client
