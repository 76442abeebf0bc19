/*
 * Builds one download page from a set of names, and two factories give the names for the full
 * package and for the update, so both instances share this layout. The constructor stacks the
 * title, a version group, a firewall notice, an optional extra line, the download button, a
 * progress bar with its label, a picture and a warning panel that starts hidden. The caller then
 * drives the page: reset empties the warning and the progress text, showVersion fills the version
 * labels, and showWarning opens the panel and hides the picture. During a transfer maximum must
 * come before position, because maximum sets the shift that position applies.
 */
#include "vexinstall/ui/download_page.h"

#include "ui/clickable_label.h"
#include "vexinstall/ui/style.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

using style::ligne;
using style::named;

DownloadPage::Names DownloadPage::fullPackage()
{
    // The fields follow the order of Names: page, title, titleCaption, heading, button, bar,
    // suffix, picture, invitation, notice. The suffix and the notice are empty here, so the object
    // names get no suffix (for example "lbVersion") and the constructor adds no extra line.
    return { u"tsComplete"_s, u"pnTitreDL_complete"_s,
        u"Téléchargement et installation complète de votre logiciel"_s,
        u"Téléchargement du programme complet"_s, u"btInstallComplete"_s, u"pbInstall"_s, {},
        u"Image13"_s, u"lbDetailErreurSuite"_s, {} };
}

DownloadPage::Names DownloadPage::update()
{
    // The suffix "SV" keeps this instance's object names apart from the full package's, giving
    // "lbVersionSV" or "pnErreurSV". The notice is not empty, so the constructor adds it as a bold
    // line.
    return {
        u"tsMiseAJour"_s, u"pnTitreDL_SV"_s,
        u"Téléchargement et mise en place d'une mise à jour pour votre logiciel"_s,
        u"Téléchargement de la mise à jour"_s, u"btInstallSV"_s, u"pbSV"_s, u"SV"_s, u"Image3"_s,
        u"lbDetailErreurSVSuite"_s,
        u"Il est indispensable de vous assurer que Chronalis soit bien fermé avant de continuer."_s
    };
}

DownloadPage::DownloadPage(const Names& names, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(names.page);
    auto* layout = style::colonne(this);
    title = style::titre(names.title, names.titleCaption);
    layout->addWidget(title);
    layout->addWidget(style::rubrique(names.heading));

    auto* group = new QGroupBox(u"  Version disponible au téléchargement "_s);
    auto* rows = new QVBoxLayout(group);
    rows->setSpacing(2);
    // Object names are built from a fixed prefix plus the suffix, so the two pages never share a
    // name.
    version = named(new QLabel, u"lbVersion"_s + names.suffix);
    date = named(new QLabel, u"lbDate"_s + names.suffix);
    style::valeur(version);
    style::valeur(date);
    rows->addLayout(ligne({ new QLabel(u"Numéro de version : "_s), version }));
    rows->addLayout(ligne({ new QLabel(u"Date de version : "_s), date }));
    layout->addWidget(group);

    auto* notice = new QWidget;
    auto* noticeLayout = style::colonne(notice);
    noticeLayout->setSpacing(0);
    noticeLayout->addWidget(style::alerte(u"Important : Pare-feu Windows"_s));
    noticeLayout->addWidget(style::texte(u"Pour que le téléchargement fonctionne, il est "
                                         "nécessaire d'autoriser le déblocage de VEXINSTALL."_s));
    noticeLayout->addWidget(
        style::texte(u"Pour cela, il suffit de répondre \"Débloquer\" à l'éventuelle alerte de "
                     "sécurité du Pare-feu Windows."_s));
    layout->addWidget(notice);
    // Only the update page has a notice, so only that page gets this line.
    if (!names.notice.isEmpty()) {
        QLabel* extra = style::texte(names.notice);
        style::valeur(extra);
        layout->addWidget(extra);
    }

    downloadButton = named(new QPushButton(u"Télécharger"_s), names.button);
    downloadButton->setToolTip(u"Commencer le téléchargement"_s);
    downloadButton->setDefault(true);
    layout->addLayout(
        ligne({ new QLabel(u"Pour commencer le téléchargement, cliquez sur "_s), downloadButton }));
    bar = named(new QProgressBar, names.bar);
    // This 0 to 100 range only holds until maximum() replaces the maximum with the real size.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(14);
    layout->addWidget(bar);
    progressLabel = named(new ui::ClickableLabel, u"lbProgression"_s + names.suffix);
    style::progression(progressLabel);
    layout->addWidget(progressLabel);
    layout->addStretch();

    picture = style::image(names.picture);
    layout->addWidget(picture);
    // The name has to be set before panneauAvertissement, because that stylesheet selects the
    // frame by its object name.
    warningPanel = named(new QFrame, u"pnErreur"_s + names.suffix);
    warningPanel->setFrameShape(QFrame::StyledPanel);
    style::panneauAvertissement(warningPanel);
    auto* panel = new QVBoxLayout(warningPanel);
    panel->setContentsMargins(6, 4, 6, 4);
    panel->setSpacing(2);
    panel->addWidget(style::alerte(u"Avertissement"_s));
    detail = named(style::texte({}), u"lbDetailErreur"_s + names.suffix);
    panel->addWidget(detail);
    invitationLabel
        = named(new QLabel(u"Pour continuer avec la procédure de secours, cliquez sur"_s),
            names.invitation);
    continueButton
        = named(new QPushButton(u"Poursuivre    "_s), u"btSuiteManuelle"_s + names.suffix);
    continueButton->setToolTip(u"Poursuivre avec la procédure \"manuelle\""_s);
    panel->addLayout(ligne({ invitationLabel, continueButton }));
    // The panel stays hidden until showWarning opens it.
    warningPanel->hide();
    layout->addWidget(warningPanel);

    // These show what the servers answered (the values above too, through their style): an
    // answer may not format or fake what the page says.
    for (QLabel* label : { detail, static_cast<QLabel*>(progressLabel) })
        label->setTextFormat(Qt::PlainText);
}

void DownloadPage::reset()
{
    // The invitation and its button are hidden here, and showWarning shows them again only when
    // asked. The picture and the progress bar are left as they are.
    invitationLabel->hide();
    continueButton->hide();
    detail->clear();
    warningPanel->hide();
    progressLabel->clear();
}

void DownloadPage::showVersion(const QString& versionText, const QString& dateText)
{
    date->setText(dateText);
    version->setText(versionText);
}

void DownloadPage::showWarning(const QString& message, bool invitation)
{
    detail->setText(message);
    warningPanel->show();
    picture->hide();
    // When invitation is false, the label and the continue button are hidden together, so the
    // panel shows only the message.
    invitationLabel->setVisible(invitation);
    continueButton->setVisible(invitation);
}

void DownloadPage::maximum(std::int64_t value)
{
    // The loop finds the smallest right shift that brings the 64-bit count into int range. For
    // example, 5,000,000,000 gives 2,500,000,000 after one shift, which is still above
    // 2,147,483,647, and 1,250,000,000 after two, so scale_ becomes 2. Counts up to the int
    // maximum keep scale_ at 0.
    scale_ = 0;
    while ((value >> scale_) > std::numeric_limits<int>::max())
        ++scale_;
    bar->setMaximum(static_cast<int>(value >> scale_));
    bar->setVisible(true);
}

void DownloadPage::position(std::int64_t value)
{
    // The position is shifted by the same scale_ and clamped to the bar's maximum, so a position
    // past the announced size fills the bar instead of overflowing int. With scale_ 2, a position
    // of 6,000,000,000 gives 1,500,000,000, which is clamped to 1,250,000,000.
    bar->setValue(static_cast<int>(std::min<std::int64_t>(value >> scale_, bar->maximum())));
}

void DownloadPage::texte(const QString& text)
{
    // The constructor set this label to plain text, so any text from a server shows as it is.
    progressLabel->setText(text);
}

} // namespace vex::vexinstall
