// What `client` knows of the installation it deploys: the shared folder it runs from and the
// product found in that folder's descriptor.
#pragma once

#include <QString>

#include <optional>

namespace vex::client {

// Every text of the window shows it while the product is unknown.
inline constexpr char16_t kInconnu[] = u"???";

struct EtatInstallation {
    QString dossierInstall; // the installation folder, with its trailing separator
    QString nomAffiche = QString::fromUtf16(kInconnu);
    QString nomExecutable = QString::fromUtf16(kInconnu);
    QString argumentRaccourci; // empty: the shortcut passes no argument
    QString nomRaccourci; // without extension
};

// The client's row of a product code ("01"), nullopt for a code it has no row for.
struct ProduitClient {
    QString nomAffiche;
    QString nomExecutable;
    // What the shortcut passes to the product, relative to the installation folder: the
    // environment file for the main product, the folder itself (empty) for the others.
    QString argumentRelatif;
};
std::optional<ProduitClient> produitClient(const QString& code);

// Identifies the product of `dossierInstall` (a folder with its trailing separator) from its
// descriptor; nullopt when the descriptor cannot be opened.
std::optional<EtatInstallation> identifierProduit(const QString& dossierInstall);

// The window's caption for a product.
QString titreFenetre(const QString& nomAffiche);

} // namespace vex::client
