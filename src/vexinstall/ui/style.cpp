/*
 * Gives the download centre's shared look through small functions that either create a styled
 * label or restyle one the caller passes in, all using the colour constants below. The created
 * labels have no parent until a page adds them to a layout. The styling functions replace the
 * widget's whole stylesheet, so only the last of them applied to a widget remains. valeur also
 * switches the label to plain text. colonne and ligne set the spacing every page uses.
 */
#include "vexinstall/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace vex::vexinstall::style {

namespace {

const QString kBleu = u"#1d4f7c"_s;
const QString kRouge = u"#a33"_s;
const QString kFondAvertissement = u"#fff4d6"_s;
const QString kBleuPale = u"#dbe9f6"_s;
const QString kGris = u"#444"_s;

} // namespace

QLabel* titre(const QString& name, const QString& designCaption)
{
    // The object name lets the window find the title panel by name.
    auto* label = named(new QLabel(designCaption), name);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(34);
    label->setStyleSheet(u"background-color: %1; color: white; font-weight: bold; "
                         "font-size: 11pt; padding: 4px;"_s.arg(kBleu));
    return label;
}

QLabel* rubrique(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(u"color: %1; font-weight: bold; font-size: 10pt;"_s.arg(kBleu));
    return label;
}

QLabel* texte(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QLabel* petitTexte(const QString& text, int indent)
{
    // Builds on texte, so small lines wrap too. A nonzero indent, such as the welcome page's 20,
    // sets a left margin that moves the line under its radio button.
    QLabel* label = texte(text);
    label->setContentsMargins(indent, 0, 0, 0);
    label->setStyleSheet(u"color: %1; font-size: 8pt;"_s.arg(kGris));
    return label;
}

void valeur(QLabel* label)
{
    label->setStyleSheet(u"font-weight: bold;"_s);
    // Values come from the servers, the settings or the descriptor: shown as they are.
    label->setTextFormat(Qt::PlainText);
}

QLabel* alerte(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(u"font-weight: bold; color: %1;"_s.arg(kRouge));
    return label;
}

QLabel* image(const QString& name)
{
    auto* label = named(new QLabel(u"Chronalis — Norvane Education"_s), name);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(58);
    label->setStyleSheet(u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, "
                         "stop:1 #ffffff); color: %2; font-style: italic;"_s.arg(kBleuPale, kBleu));
    return label;
}

void progression(QLabel* label)
{
    label->setMinimumHeight(16);
    label->setStyleSheet(u"color: %1; font-weight: bold;"_s.arg(kBleu));
}

void lien(QLabel* label)
{
    label->setStyleSheet(u"color: %1; text-decoration: underline;"_s.arg(kBleu));
}

void panneauAvertissement(QWidget* panel)
{
    // The "QFrame#name" selector keeps the background on the panel itself and off its child
    // labels. It depends on the object name already being set when this is called.
    panel->setStyleSheet(
        u"QFrame#%1 { background-color: %2; }"_s.arg(panel->objectName(), kFondAvertissement));
}

QVBoxLayout* colonne(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    // No margins, so the page's content reaches the edges of its container. Only the 4-pixel
    // spacing separates the rows.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

QHBoxLayout* ligne(std::initializer_list<QWidget*> widgets, bool stretch)
{
    // The row is returned without a parent and takes one when the caller adds it to a layout. The
    // trailing stretch, on by default, pushes the widgets to the left.
    auto* layout = new QHBoxLayout;
    layout->setSpacing(6);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    if (stretch)
        layout->addStretch();
    return layout;
}

} // namespace vex::vexinstall::style
