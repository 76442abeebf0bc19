#include "client/etat_installation.h"
#include "client_fixture.h"

#include <QString>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

// shortcutName is the display name, a space and the version, so an unusable version leaves a
// trailing space.
struct DescriptorCase {
    const char* label;
    const char* line;
    QString displayName;
    QString executable;
    QString argumentInFolder; // null: no argument
    QString shortcutName;
    QString caption;
};

TEST(IdentifierProduit, FollowsTheDescriptorLine)
{
    const QString unknownCaption = u"??? - Assistant installation client réseau"_s;
    // Only the first line counts. The version is kept only when a separator follows it:
    // "02;8;14.0" gives "Divisa ", "03;8;5.1;" gives "Gradix 5.1". Codes are compared as text, so
    // "1" is not "01", and "../../x" is dropped as a version.
    const DescriptorCase cases[] = {
        { "empty file", "", u"???"_s, u"???"_s, {}, u"??? "_s, unknownCaption },
        { "no separator", "01", u"???"_s, u"???"_s, {}, u"??? "_s, unknownCaption },
        { "main product", "01;8;14.0;CHRR;Chronalis;\r\n02;1;1.0;X;Y;\r\n", u"Chronalis"_s,
            u"chrw.exe"_s, u"chrw.env"_s, u"Chronalis 14.0"_s,
            u"Chronalis - Assistant installation"_s },
        { "consultation", "21;8;14.0;CHRC;Chronalis Consult;", u"Chronalis Consult"_s,
            u"chrwcons.exe"_s, u""_s, u"Chronalis Consult 14.0"_s,
            u"Chronalis Consult - Assistant installation client réseau"_s },
        { "fewer than three separators", "02;8;14.0", u"Divisa"_s, u"divisa.exe"_s, u""_s,
            u"Divisa "_s, u"Divisa - Assistant installation client réseau"_s },
        { "exactly three separators", "03;8;5.1;", u"Gradix"_s, u"gradix.exe"_s, u""_s,
            u"Gradix 5.1"_s, u"Gradix - Assistant installation client réseau"_s },
        { "network edition", "15;8;14.0;CHRR;Chronalis Réseau;", u"Chronalis Réseau"_s,
            u"chrwres.exe"_s, u""_s, u"Chronalis Réseau 14.0"_s,
            u"Chronalis Réseau - Assistant installation client réseau"_s },
        { "planning bundle has no client row", "12;8;3.0;PLF;Planifia;", u"???"_s, u"???"_s, {},
            u"??? 3.0"_s, unknownCaption },
        { "code compared as text", "1;8;14.0;", u"???"_s, u"???"_s, {}, u"??? 14.0"_s,
            unknownCaption },
        { "version that would leave the desktop", "01;8;../../x;", u"Chronalis"_s, u"chrw.exe"_s,
            u"chrw.env"_s, u"Chronalis "_s, u"Chronalis - Assistant installation"_s },
    };
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path folder = installationFolder(std::string(c.line));
        QString dossier = withSeparator(folder);
        std::optional<client::EtatInstallation> etat = client::identifierProduit(dossier);
        ASSERT_TRUE(etat.has_value());
        EXPECT_EQ(etat->dossierInstall, dossier);
        EXPECT_EQ(etat->nomAffiche, c.displayName);
        EXPECT_EQ(etat->nomExecutable, c.executable);
        // An empty relative argument still yields the folder itself; only a code without a row
        // gives a null argument.
        EXPECT_EQ(etat->argumentRaccourci,
            c.argumentInFolder.isNull() ? QString() : dossier + c.argumentInFolder);
        EXPECT_EQ(etat->nomRaccourci, c.shortcutName);
        EXPECT_EQ(client::titreFenetre(etat->nomAffiche), c.caption);
        // A product counts as known exactly when its name is not the placeholder.
        EXPECT_EQ(etat->produitConnu, c.displayName != u"???"_s);
        fs::remove_all(folder);
    }
}

// The client's rows of the product table, every code of it; "no row" keeps the placeholders.
TEST(ProduitClient, EveryCodeOfTheProductTable)
{
    // A null displayName marks a code with no client row.
    struct Row {
        const char* code;
        QString displayName; // null: no row
        QString executable;
        QString argument;
    };
    const Row rows[] = {
        { "01", u"Chronalis"_s, u"chrw.exe"_s, u"chrw.env"_s },
        { "02", u"Divisa"_s, u"divisa.exe"_s, u""_s },
        { "03", u"Gradix"_s, u"gradix.exe"_s, u""_s },
        { "04", u"Lettrine"_s, u"lettrine.exe"_s, u""_s },
        { "05", {}, {}, {} },
        { "09", u"Famelia"_s, u"famelia.exe"_s, u""_s },
        { "12", {}, {}, {} },
        { "14", u"Intervo"_s, u"intervo.exe"_s, u""_s },
        { "15", u"Chronalis Réseau"_s, u"chrwres.exe"_s, u""_s },
        { "21", u"Chronalis Consult"_s, u"chrwcons.exe"_s, u""_s },
        { "22", {}, {}, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const std::optional<client::ProduitClient> produit
            = client::produitClient(QString::fromLatin1(row.code));
        // A row exists for exactly the codes with a name.
        ASSERT_EQ(produit.has_value(), !row.displayName.isNull());
        if (produit) {
            EXPECT_EQ(produit->nomAffiche, row.displayName);
            EXPECT_EQ(produit->nomExecutable, row.executable);
            EXPECT_EQ(produit->argumentRelatif, row.argument);
        }
    }
}

// A missing descriptor yields nullopt, which the window reports as SourceAbsent.
TEST(IdentifierProduit, MissingDescriptorStopsTheStart)
{
    fs::path folder = installationFolder(std::nullopt);
    EXPECT_FALSE(client::identifierProduit(withSeparator(folder)).has_value());
}

} // namespace
} // namespace vex::test
