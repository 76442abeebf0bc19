/*
 * Builds the two fallback pages for when the automatic download fails. The full package page lists
 * three steps: a download button, a label for the folder to copy into and a finish button. The
 * update page adds a print link with a drawn printer picture, labels for the address and the file
 * name, a browse button and an install button. Both pages only lay out and name their public
 * widgets. They connect no signals and fill no values: the path, address and file name labels
 * start empty, and the install button starts disabled.
 */
#include "vexinstall/ui/manual_pages.h"

#include "ui/clickable_label.h"
#include "vexinstall/ui/style.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

using style::ligne;
using style::named;

namespace {

// A small printer: body, paper fed in on top, paper out in front.
QPixmap printerPicture()
{
    // The 24 by 20 size is fitted to the shapes below, whose lowest edge ends at y 19.5.
    QPixmap picture(24, 20);
    // A transparent fill lets the label's background show around the drawing.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x44, 0x44, 0x44), 1));
    painter.setBrush(Qt::white);
    // The half-pixel offsets put the 1-pixel pen on pixel centres, so the antialiased edges stay
    // sharp.
    painter.drawRect(QRectF(6.5, 0.5, 11, 7));
    painter.setBrush(QColor(0x1f, 0x4e, 0x79));
    painter.drawRoundedRect(QRectF(0.5, 6.5, 23, 8), 2, 2);
    painter.setBrush(Qt::white);
    // The output sheet is drawn after the body, so it covers the body's lower edge, like paper
    // coming out in front.
    painter.drawRect(QRectF(5.5, 12.5, 13, 7));
    // A single line across the output sheet stands for printed text.
    painter.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
    return picture;
}

} // namespace

QString printProcedureText()
{
    // The print link is built with this text, so the link and any code that restores the text use
    // the same string.
    return u" Imprimer la procédure "_s;
}

FullManualPage::FullManualPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"tsSecoursComplete"_s);
    auto* layout = style::colonne(this);
    pnTitreSECOURS_complete = style::titre(u"pnTitreSECOURS_complete"_s,
        u"Procédure de téléchargement manuel du package d'installation"_s);
    layout->addWidget(pnTitreSECOURS_complete);
    layout->addWidget(style::rubrique(u"Téléchargement de secours"_s));
    layout->addWidget(new QLabel(u"Echec de téléchargement"_s));
    auto* group = new QGroupBox(u"  Procédure de secours  "_s);
    auto* steps = new QVBoxLayout(group);
    btTelechargerSecours = named(new QPushButton(u"Télécharger"_s), u"btTelechargerSecours"_s);
    steps->addLayout(ligne({ new QLabel(u"1) Cliquez sur"_s), btTelechargerSecours }));
    steps->addWidget(new QLabel(u"2) Copiez le fichier téléchargé dans le dossier "_s));
    lbCheminRepCopie = named(new QLabel, u"lbCheminRepCopie"_s);
    lbCheminRepCopie->setAlignment(Qt::AlignCenter);
    // The folder path is shown as plain text, so characters in it cannot act as markup.
    lbCheminRepCopie->setTextFormat(Qt::PlainText);
    steps->addWidget(lbCheminRepCopie);
    btInstallerSecours = named(new QPushButton(u"Terminer"_s), u"btInstallerSecours"_s);
    steps->addLayout(ligne({ new QLabel(u"3) Cliquez sur"_s), btInstallerSecours }));
    layout->addWidget(group);
    layout->addStretch();
}

UpdateManualPage::UpdateManualPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"tsSecoursSV"_s);
    auto* layout = style::colonne(this);
    pnTitreSECOURS_SV = style::titre(
        u"pnTitreSECOURS_SV"_s, u"Procédure de téléchargement manuel de la mise à jour"_s);
    layout->addWidget(pnTitreSECOURS_SV);
    layout->addWidget(style::rubrique(u"Téléchargement de la mise à jour"_s));
    lbImprimerProcedureSV
        = named(new ui::ClickableLabel(printProcedureText()), u"lbImprimerProcedureSV"_s);
    style::lien(lbImprimerProcedureSV);
    // The label has no text, only the printer picture, and the pointing cursor marks it as
    // clickable like the link beside it.
    imgImprimer = named(new ui::ClickableLabel(QString()), u"imgImprimer"_s);
    imgImprimer->setPixmap(printerPicture());
    imgImprimer->setCursor(Qt::PointingHandCursor);
    layout->addLayout(ligne({ new QLabel(u"Le téléchargement de la sous-version a échoué."_s),
        lbImprimerProcedureSV, imgImprimer }));

    auto* group = named(new QGroupBox(u"  Procédure de secours  "_s), u"gbProcManSV"_s);
    auto* steps = new QVBoxLayout(group);
    steps->setSpacing(2);
    // Each step label gets its own object name, so every line of the procedure can be found by
    // name.
    auto step
        = [](const QString& name, const QString& text) { return named(new QLabel(text), name); };
    lbAdresseDLSV = named(new QLabel, u"lbAdresseDLSV"_s);
    lbNomFichierDLSV = named(new QLabel, u"lbNomFichierDLSV"_s);
    style::valeur(lbAdresseDLSV);
    style::valeur(lbNomFichierDLSV);
    btParcourirSV = named(new QPushButton(u" Parcourir"_s), u"btParcourirSV"_s);
    btParcourirSV->setToolTip(u"Indiquer le fichier à installer"_s);
    btInstallSVManuelle = named(new QPushButton(u"Installer"_s), u"btInstallSVManuelle"_s);
    // Installing starts disabled, before any file has been given.
    btInstallSVManuelle->setEnabled(false);
    steps->addWidget(step(u"lbProcManSV1"_s, u"1) Laissez cet écran ouvert"_s));
    steps->addWidget(step(u"lbProcManSV2"_s, u"2) Ouvrez votre navigateur Internet"_s));
    steps->addLayout(ligne(
        { step(u"lbProcManSV4"_s, u"3) Tapez dans la barre d'adresse : "_s), lbAdresseDLSV }));
    steps->addLayout(
        ligne({ step(u"lbProcManSV5"_s, u"4) Téléchargez le fichier"_s), lbNomFichierDLSV }));
    QLabel* parcourir = step(u"lbProcManSV6"_s,
        u"5) Cliquez sur le bouton \"Parcourir\" et indiquez le chemin d’accès au fichier téléchargé"_s);
    parcourir->setWordWrap(true);
    // The wrapped text takes the width, the button keeps its own.
    btParcourirSV->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // No trailing stretch here, and stretch factor 1 lets the wrapped label take all the row's
    // free width while the fixed button keeps its size.
    QHBoxLayout* parcourirLigne = ligne({ parcourir, btParcourirSV }, false);
    parcourirLigne->setStretchFactor(parcourir, 1);
    steps->addLayout(parcourirLigne);
    // This line has no step number: it is a reminder placed between steps 5 and 6.
    steps->addWidget(step(u"lbProcManSV7"_s,
        u"Chronalis Réseau : assurez-vous que le logiciel soit fermé sur tous les postes clients"_s));
    steps->addLayout(ligne({ step(u"lbProcManSV9"_s, u"6) Cliquez sur "_s), btInstallSVManuelle }));
    layout->addWidget(group);
    layout->addStretch();
}

} // namespace vex::vexinstall
