// The download centre's colours and fonts, in one place.
#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace vex::vexinstall::style {

// A page title panel with its design caption.
QLabel* titre(const QString& name, const QString& designCaption);
// A heading under the title.
QLabel* rubrique(const QString& text);
// A wrapped line of text.
QLabel* texte(const QString& text);
// A smaller line (the welcome page's explanations).
QLabel* petitTexte(const QString& text, int indent = 0);
// A value shown beside its caption (version, date, addresses).
void valeur(QLabel* label);
// The red heading of a notice ("Avertissement", the firewall notice).
QLabel* alerte(const QString& text);
// The picture at the bottom of the download pages.
QLabel* image(const QString& name);
// The progress label of a download page.
void progression(QLabel* label);
// A clickable link ("Imprimer la procédure").
void lien(QLabel* label);
// The warning panel of a download page.
void panneauAvertissement(QWidget* panel);

// Layout helpers: a column without margins, a row of widgets ending with a stretch.
QVBoxLayout* colonne(QWidget* page);
QHBoxLayout* ligne(std::initializer_list<QWidget*> widgets, bool stretch = true);

template <class W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace vex::vexinstall::style
