// Pages 3 and 4: the manual procedures, when every automatic path failed.
#include "platform/platform.h"
#include "vexinstall/ui/Principale.h"
#include "widgets.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vex::vexinstall;
using vex::test::find;
using vex::test::vendorServer;
using vex::ui::MessageAnswer;

namespace {

// Fixture over WindowTest in which the server announces 14.0.2 and neither package exists over
// HTTP, so the window's automatic paths fail and its manual pages are reached.
class ManualProcedure : public vex::test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The expected package names below (instchr14.exe, chr14sv.exe) carry the same 14 as this
        // announced version.
        vendorServer().setVersionAnswer(
            "*", "<?xml version=\"1.0\"?><r><version>14.0.2</version></r>");
        // Packages other tests published: here every automatic path fails.
        for (const char* name : { "instchr14.exe", "silentchr14sv.exe" })
            vendorServer().unpublish(name);
    }

    QString base() const
    {
        return u"127.0.0.1:"_s + QString::number(vendorServer().httpPort()) + u"/sv/"_s;
    }
    // The package written is the fixture's script, so running it succeeds and ran() can report it.
    void writePackage(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(script()));
    }
    // After a refused update transfer, with page 4 filled in.
    std::unique_ptr<TfmPrincipale> failedUpdate()
    {
        // A wrong FTP password, with the HTTP packages removed in SetUp, makes the update fail on
        // every path; the failure message is expected before the click and the window is then
        // shown.
        vendorServer().setFtpFault("wrong-password");
        auto window = open(u"sv"_s);
        vex::test::messages().expect(MessageAnswer::Ok, u"Impossible de télécharger depuis "_s);
        vex::test::click(window.get(), u"btInstallSV"_s);
        window->show();
        return window;
    }
    static void print(TfmPrincipale& window)
    {
        // The slot is invoked by name with a direct connection, so it runs to its end before this
        // call returns.
        QMetaObject::invokeMethod(&window, "lbImprimerSvClick", Qt::DirectConnection);
    }
    // Whether any shown message announced the procedure as sent.
    static bool saidSent()
    {
        for (const vex::ui::Message& message : vex::test::messages().shown())
            if (message.text.contains(u"envoyée"_s))
                return true;
        return false;
    }
};

TEST_F(ManualProcedure, ContinueAfterAFailedFullDownload)
{
    vendorServer().setFtpFault("wrong-password");
    auto window = open({});
    vex::test::click(window.get(), u"btInstallComplete"_s);
    // The clipboard fake is armed before the click that fills it.
    vex::test::clipboard().expect();
    vex::test::click(window.get(), u"btSuiteManuelle"_s);
    EXPECT_EQ(vex::test::clipboard().text(), base() + u"instchr14.exe"_s);
    EXPECT_EQ(page(*window), TfmPrincipale::PageSecoursComplete);
    const QString folder = QDir::toNativeSeparators(window->centre().programFolder());
    EXPECT_EQ(text(window.get(), u"lbCheminRepCopie"_s), folder);
    // The shown folder ends with a separator, so the file name can follow it directly in the
    // message.
    EXPECT_TRUE(folder.endsWith(QDir::separator()));

    // The shell fake is armed so the browser call is recorded instead of opening a browser.
    vex::test::shell().expect();
    vex::test::click(window.get(), u"btTelechargerSecours"_s);
    EXPECT_EQ(
        vex::test::shell().calls().at(0).fileOrUrl, u"http://"_s + base() + u"instchr14.exe"_s);

    // "Terminer" without the file: the message, and the page stays.
    vex::test::messages().expect(MessageAnswer::Ok,
        u"Le fichier \""_s + QDir::toNativeSeparators(window->centre().FFichierINSTALL_LOCAL)
            + u"\" n'a pas été trouvé.\nCopiez le fichier téléchargé \"instchr14.exe\" dans le "
              "répertoire "_s
            + folder + u"\npuis cliquez sur le bouton Installer."_s);
    // Terminer without the file: the message is shown and the page does not change.
    vex::test::click(window.get(), u"btInstallerSecours"_s);
    EXPECT_EQ(page(*window), TfmPrincipale::PageSecoursComplete);

    // With the file copied there (no signature beside it: the user confirms).
    writePackage(window->centre().FFichierINSTALL_LOCAL);
    vex::test::messages().expect(MessageAnswer::Yes, u"n'est pas accompagné de sa signature"_s);
    vex::test::messages().expect(MessageAnswer::Ok, u"Félicitations !"_s);
    vex::test::click(window.get(), u"btInstallerSecours"_s);
    EXPECT_TRUE(ran());
    // A successful install both runs the package and asks the window to finish.
    EXPECT_TRUE(window->finDemandee());
}

TEST_F(ManualProcedure, UpdateProcedureNamesTheInteractivePackage)
{
    vendorServer().setFtpFault("wrong-password");
    auto window = open(u"sv"_s);
    vex::test::messages().expect(MessageAnswer::Ok, u"Impossible de télécharger depuis "_s);
    vex::test::click(window.get(), u"btInstallSV"_s);
    vex::test::clipboard().expect();
    vex::test::click(window.get(), u"btSuiteManuelleSV"_s);
    EXPECT_EQ(page(*window), TfmPrincipale::PageSecoursSV);
    // For the update the clipboard holds the customer space page, not a package URL, and the label
    // names the interactive chr14sv.exe rather than silentchr14sv.exe.
    EXPECT_EQ(vex::test::clipboard().text(), serverSettings().customerSpacePage);
    EXPECT_EQ(text(window.get(), u"lbNomFichierDLSV"_s), u"chr14sv.exe"_s);

    // " Parcourir" cancelled leaves "Installer" disabled; a file chosen elsewhere runs in place.
    vex::test::fileDialog().expect({});
    // An empty file dialog answer stands for cancel, and Installer stays disabled.
    vex::test::click(window.get(), u"btParcourirSV"_s);
    EXPECT_FALSE(find<QPushButton>(window.get(), u"btInstallSVManuelle"_s)->isEnabled());
    // A folder outside the program folder: the chosen file is run where it lies.
    const QString elsewhere
        = QString::fromStdString(vex::test::makeFolder("Téléchargements").string())
        + u"/chr14sv.exe"_s;
    writePackage(elsewhere);
    vex::test::fileDialog().expect(elsewhere);
    vex::test::click(window.get(), u"btParcourirSV"_s);
    vex::test::messages().expect(MessageAnswer::Yes, u"n'est pas accompagné de sa signature"_s);
    vex::test::click(window.get(), u"btInstallSVManuelle"_s);
    EXPECT_TRUE(ran());
    EXPECT_TRUE(window->finDemandee());
}

TEST_F(ManualProcedure, PrintedProcedureHasItsLinesInOrder)
{
    vendorServer().setFtpFault("wrong-password");
    auto window = open(u"sv"_s);
    vex::test::messages().expect(MessageAnswer::Ok, u"Impossible de télécharger depuis "_s);
    vex::test::click(window.get(), u"btInstallSV"_s);
    window->show();
    vex::test::printer().expect(true);
    vex::test::messages().expect(
        MessageAnswer::Ok, u"La procédure a été envoyée à l'imprimante."_s);
    // Printing goes straight through the slot, with the printer fake set to succeed.
    QMetaObject::invokeMethod(window.get(), "lbImprimerSvClick", Qt::DirectConnection);
    ASSERT_EQ(vex::test::printer().printed().size(), 1);
    const QStringList lines = vex::test::printer().printed().at(0).split(u'\n');
    // The printed text is split on newlines: 16 lines, with the title at index 1 and steps 4 and 6
    // at indices 9 and 15.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines.at(1), u"  Procédure de secours  "_s);
    EXPECT_EQ(lines.at(9), u"4) Téléchargez le fichier chr14sv.exe"_s);
    EXPECT_EQ(lines.at(13),
        u"Chronalis Réseau : assurez-vous que le logiciel soit fermé sur tous les postes clients"_s);
    EXPECT_EQ(lines.at(15), u"6) Cliquez sur  Installer"_s);

    // A job that did not reach a printer is not announced as sent.
    vex::test::printer().expect(false);
    vex::test::messages().expect(MessageAnswer::Ok, u"n'a pas pu être imprimée"_s);
    // The second job fails, so the message says it could not be printed.
    QMetaObject::invokeMethod(window.get(), "lbImprimerSvClick", Qt::DirectConnection);
}

TEST_F(ManualProcedure, WithoutAPrinterTheProcedureIsSavedAsPdf)
{
    auto window = failedUpdate();
    // With no default printer, the window offers a PDF; Yes accepts and the dialog returns a name
    // without ".pdf".
    vex::test::printer().removeDefaultPrinter();
    const QString folder = QString::fromStdString(vex::test::makeFolder("Documents").string());
    vex::test::messages().expect(MessageAnswer::Yes, u"Aucune imprimante"_s);
    vex::test::fileDialog().expect(folder + u"/procédure"_s); // the extension is added
    vex::test::messages().expect(MessageAnswer::Ok, u"procédure.pdf"_s);
    print(*window);
    // Saving a PDF is never announced as sent to the printer.
    EXPECT_FALSE(saidSent());

    const QString pdf = folder + u"/procédure.pdf"_s;
    // The external pdftotext writes the text to standard output when given "-", within a 30-second
    // bound.
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, { pdf, u"-"_s });
    ASSERT_TRUE(pdftotext.waitForFinished(30'000));
    ASSERT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    // The PDF may hold ligatures ("ﬁ"): compared in compatibility form.
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput())
                                .normalized(QString::NormalizationForm_KC);
    // Each line is searched from the end of the previous match, so a line present but out of order
    // fails; a missing line leaves the position where it was so the rest is still checked.
    qsizetype at = 0;
    for (const QString& line : { u"Procédure de secours"_s, u"1) Laissez cet écran ouvert"_s,
             u"2) Ouvrez votre navigateur Internet"_s, u"3) Tapez dans la barre d'adresse :"_s,
             base() + u"chr14sv.exe\n"_s, u"4) Téléchargez le fichier chr14sv.exe\n"_s,
             u"5) Cliquez sur le bouton"_s,
             u"\nChronalis Réseau : assurez-vous que le logiciel soit fermé sur tous les postes "
             "clients\n"_s,
             u"6) Cliquez sur"_s, u"Installer"_s }) {
        const qsizetype found = printed.indexOf(line, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << line.toStdString() << "\nin:\n"
                            << printed.toStdString();
        if (found >= 0)
            at = found + line.size();
    }

    // The PDF's metadata must carry the title "Installation VEX".
    QProcess pdfinfo;
    pdfinfo.start(u"pdfinfo"_s, { pdf });
    ASSERT_TRUE(pdfinfo.waitForFinished(30'000));
    EXPECT_TRUE(QString::fromUtf8(pdfinfo.readAllStandardOutput())
                    .contains(QRegularExpression(u"Title: +Installation VEX"_s)));
}

TEST_F(ManualProcedure, PdfNotSavedLeavesNoFile)
{
    struct Case {
        const char* name;
        MessageAnswer offer;
        const char* chosen; // nullptr: no file dialog
        QString complaint; // error shown after the dialog
    };
    // Three ways of not saving: the offer declined with no dialog, the dialog cancelled, and a
    // path whose folder does not exist, which shows the error.
    for (const Case& c : { Case { "offer declined", MessageAnswer::No, nullptr, {} },
             Case { "file dialog cancelled", MessageAnswer::Yes, "", {} },
             Case { "folder gone", MessageAnswer::Yes, "/absent/procedure.pdf",
                 u"Impossible d'enregistrer la procédure"_s } }) {
        SCOPED_TRACE(c.name);
        // A fresh window per case, since each one consumes its failed update and print.
        auto window = failedUpdate();
        vex::test::printer().removeDefaultPrinter();
        // Each case has its own folder, so its emptiness shows that this case alone wrote nothing.
        const QDir folder(QString::fromStdString(vex::test::makeFolder(c.name).string()));
        vex::test::messages().expect(c.offer, u"Voulez-vous l'enregistrer dans un fichier PDF ?"_s);
        // An empty `chosen` gives an empty QString, the cancelled dialog; otherwise the path is
        // built under this case's folder.
        if (c.chosen != nullptr)
            vex::test::fileDialog().expect(
                *c.chosen ? folder.path() + QString::fromUtf8(c.chosen) : QString());
        if (!c.complaint.isEmpty())
            vex::test::messages().expect(MessageAnswer::Ok, c.complaint);
        print(*window);
        // No file is left, not even a partial PDF, and nothing says the procedure was sent.
        EXPECT_TRUE(folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_FALSE(saidSent());
    }
}

TEST_F(ManualProcedure, F9OpensTheFullPackageProcedureWithItsCaptions)
{
    // A name field without its ";": the titles keep the captions the pages were designed with.
    auto window = open({}, serverSettings(), "1;8;14.0;CHR;Chronalis\r\n");
    window->show();
    vex::test::clipboard().expect();
    // F9 on the full-install button jumps to page 3 and copies the package address.
    QTest::keyClick(find<QWidget>(window.get(), u"btInstallComplete"_s), Qt::Key_F9);
    EXPECT_EQ(page(*window), TfmPrincipale::PageSecoursComplete);
    EXPECT_EQ(vex::test::clipboard().text(), base() + u"instchr14.exe"_s);

    // Page 3, then page 4: named controls with their text, and the unnamed lines.
    struct Caption {
        const char* page;
        const char* control; // "" for a line without a name
        QString text;
    };
    const Caption captions[] = {
        { "tsSecoursComplete", "pnTitreSECOURS_complete",
            u"Procédure de téléchargement manuel du package d'installation"_s },
        { "tsSecoursComplete", "", u"Téléchargement de secours"_s },
        { "tsSecoursComplete", "", u"Echec de téléchargement"_s },
        { "tsSecoursComplete", "", u"  Procédure de secours  "_s },
        { "tsSecoursComplete", "", u"1) Cliquez sur"_s },
        { "tsSecoursComplete", "btTelechargerSecours", u"Télécharger"_s },
        { "tsSecoursComplete", "", u"2) Copiez le fichier téléchargé dans le dossier "_s },
        { "tsSecoursComplete", "", u"3) Cliquez sur"_s },
        { "tsSecoursComplete", "btInstallerSecours", u"Terminer"_s },
        { "tsSecoursSV", "pnTitreSECOURS_SV",
            u"Procédure de téléchargement manuel de la mise à jour"_s },
        { "tsSecoursSV", "", u"Téléchargement de la mise à jour"_s },
        { "tsSecoursSV", "", u"Le téléchargement de la sous-version a échoué."_s },
        { "tsSecoursSV", "gbProcManSV", u"  Procédure de secours  "_s },
        { "tsSecoursSV", "lbProcManSV1", u"1) Laissez cet écran ouvert"_s },
        { "tsSecoursSV", "lbProcManSV2", u"2) Ouvrez votre navigateur Internet"_s },
        { "tsSecoursSV", "lbProcManSV4", u"3) Tapez dans la barre d'adresse : "_s },
        { "tsSecoursSV", "lbProcManSV5", u"4) Téléchargez le fichier"_s },
        { "tsSecoursSV", "lbProcManSV6",
            u"5) Cliquez sur le bouton \"Parcourir\" et indiquez le chemin d\u2019accès au "
            "fichier téléchargé"_s },
        { "tsSecoursSV", "btParcourirSV", u" Parcourir"_s },
        { "tsSecoursSV", "lbProcManSV7",
            u"Chronalis Réseau : assurez-vous que le logiciel soit fermé sur tous les postes "
            "clients"_s },
        { "tsSecoursSV", "lbProcManSV9", u"6) Cliquez sur "_s },
        { "tsSecoursSV", "btInstallSVManuelle", u"Installer"_s },
    };
    for (const Caption& c : captions) {
        SCOPED_TRACE(c.text.toStdString());
        auto* page = find<QWidget>(window.get(), QString::fromLatin1(c.page));
        ASSERT_NE(page, nullptr);
        QStringList texts;
        // findChildren searches the whole tree, so labels inside group boxes are found too.
        for (QObject* child : page->findChildren<QObject*>()) {
            if (*c.control != '\0' && child->objectName() != QString::fromLatin1(c.control))
                continue;
            // Labels and buttons give their text, group boxes their title; other children add
            // nothing.
            if (auto* label = qobject_cast<QLabel*>(child))
                texts << label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(child))
                texts << button->text();
            else if (auto* group = qobject_cast<QGroupBox*>(child))
                texts << group->title();
        }
        // The list of all texts found is printed when the expected one is missing.
        EXPECT_TRUE(texts.contains(c.text)) << texts.join(u" | "_s).toStdString();
    }
    EXPECT_EQ(find<QPushButton>(window.get(), u"btParcourirSV"_s)->toolTip(),
        u"Indiquer le fichier à installer"_s);
    // Installer is disabled until a file is chosen through Parcourir.
    EXPECT_FALSE(find<QPushButton>(window.get(), u"btInstallSVManuelle"_s)->isEnabled());
}

TEST_F(ManualProcedure, WithoutASigningKeyTheUpdateProcedureNamesTheInteractivePackage)
{
    vendorServer().publish("silentchr14sv.exe", script());
    Settings settings = serverSettings();
    // Without a public key the update is refused before any transfer.
    settings.signingPublicKey.clear();
    auto window = open(u"sv"_s, settings);
    vex::test::click(window.get(), u"btInstallSV"_s);
    EXPECT_EQ(text(window.get(), u"lbDetailErreurSV"_s), QString::fromUtf16(kCleSignatureAbsente));
    EXPECT_TRUE(visible(window.get(), u"btSuiteManuelleSV"_s));
    // Both counters at zero show no HTTP request and no FTP connection were made.
    EXPECT_EQ(vendorServer().counter("http /sv/silentchr14sv.exe"), 0);
    EXPECT_EQ(vendorServer().counter("ftp connections"), 0);
    vex::test::clipboard().expect();
    vex::test::click(window.get(), u"btSuiteManuelleSV"_s);
    EXPECT_EQ(page(*window), TfmPrincipale::PageSecoursSV);
    EXPECT_EQ(text(window.get(), u"lbNomFichierDLSV"_s), u"chr14sv.exe"_s);
    // The address label carries the scheme, unlike the clipboard text.
    EXPECT_EQ(text(window.get(), u"lbAdresseDLSV"_s), u"http://"_s + base() + u"chr14sv.exe"_s);
    // Nothing runs: the procedure only names the file to fetch.
    EXPECT_FALSE(ran());
}

// The manual update's package that fails or cannot start is told, not passed over in silence.
TEST_F(ManualProcedure, ManualUpdateThatFailsIsReported)
{
    struct Case {
        const char* name;
        QByteArray content;
        QString said;
    } cases[] = {
        { "fails", "#!/bin/sh\nexit 2\n", u"s'est terminé avec le code 2."_s },
        { "cannot start", QByteArray("\x7f\x01\x02 not a program"),
            u"Impossible de lancer le programme d'installation"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = failedUpdate();
        vex::test::clipboard().expect();
        vex::test::click(window.get(), u"btSuiteManuelleSV"_s);
        const QString chosen
            = QString::fromStdString(vex::test::makeFolder(c.name).string()) + u"/chr14sv.exe"_s;
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        // Closed before the click, so all content is on disk when the installer starts it.
        file.close();
        vex::test::fileDialog().expect(chosen);
        vex::test::click(window.get(), u"btParcourirSV"_s);
        vex::test::messages().expect(MessageAnswer::Yes, u"n'est pas accompagné de sa signature"_s);
        vex::test::messages().expect(MessageAnswer::Ok, c.said);
        vex::test::click(window.get(), u"btInstallSVManuelle"_s);
        // The last message carries the error icon.
        EXPECT_EQ(vex::test::messages().shown().back().icon, vex::ui::MessageIcon::Error);
        EXPECT_FALSE(window->centre().blInstallationTerminee);
        // The failure leaves the installation unfinished and the exit status Failed.
        EXPECT_EQ(window->statutSortie(), vex::ExitStatus::Failed);
    }
}

TEST_F(ManualProcedure, F8OpensTheBrowserDownload)
{
    auto window = open(u"choix"_s);
    window->show();
    // The full package is chosen directly, before F8 on the step button.
    window->centre().ChoisirPaquetComplet();
    vex::test::clipboard().expect();
    vex::test::messages().expect(MessageAnswer::Ok,
        u"Si le téléchargement automatique (FTP - port 21) ne fonctionne pas,\nvous pouvez lancer "
        "le téléchargement de secours (HTTP - port 80)\n\nLe fichier "_s
            + base()
            + u"instchr14.exe va être maintenant téléchargé via votre navigateur par "
              "défaut.\n\nCliquez sur \"OK\" pour lancer le téléchargement de secours."_s);
    vex::test::shell().expect();
    QTest::keyClick(find<QWidget>(window.get(), u"btEtape1"_s), Qt::Key_F8);
    // Exactly one browser call follows the OK of the message.
    EXPECT_EQ(vex::test::shell().calls().size(), 1u);
}

} // namespace
