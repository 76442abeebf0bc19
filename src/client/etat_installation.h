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
    QString code; // the descriptor's product code ("01")
    QString nomAffiche = QString::fromUtf16(kInconnu);
    QString nomExecutable = QString::fromUtf16(kInconnu);
    QString argumentRaccourci; // empty: the shortcut passes no argument
    QString nomRaccourci; // without extension
    // The client table has a row for the product: there is a program to start on the
    // workstation, and so a shortcut to write.
    bool produitConnu = false;
};

// Told on the end page and in a warning when the folder's product has no row: the libraries are
// copied, but there is nothing to start on the workstation.
inline constexpr char16_t kAucunProgrammePoste[]
    = u"Ce dossier ne contient aucun programme pour les postes clients : aucun raccourci n'a "
      u"été placé sur le Bureau.";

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
