/*
 * Builds the first page: a title, two prerequisite lines, a group with two radio buttons choosing
 * between the full install and an update, each followed by indented explanations, and a start
 * button at the bottom right. The page connects nothing itself. It exposes the radio buttons, so
 * the window can read the chosen task, and the start button, so the window can act on it.
 */
#include "vexinstall/ui/welcome_page.h"

#include "vexinstall/ui/style.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vex::vexinstall {

using style::named;

WelcomePage::WelcomePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"tsAccueil"_s);
    auto* layout = style::colonne(this);
    pnTitreLogiciel = style::titre(u"pnTitreLogiciel"_s,
        u"Bienvenue dans le programme d'installation du logiciel XXXXXXXXX"_s);
    layout->addWidget(pnTitreLogiciel);
    layout->addSpacing(6);
    layout->addWidget(style::rubrique(u"Pré-requis avant de poursuivre :"_s));
    // Each prerequisite line is added as small wrapped text with no indent.
    for (const QString& line :
        { u"- votre logiciel a correctement été installé avec le cd-rom d'installation de la "
          "suite logicielle Norvane Education"_s,
            u"- vous disposez d'une connexion Internet sur ce poste, ou bien sur un poste distant"_s })
        layout->addWidget(style::petitTexte(line));
    layout->addSpacing(6);

    auto* group
        = named(new QGroupBox(u" Choisir le type d'installation "_s), u"gbTypeInstallation"_s);
    auto* choices = new QVBoxLayout(group);
    choices->setSpacing(2);
    rbLogicielComplet
        = named(new QRadioButton(u"Installer le logiciel complet"_s), u"rbLogicielComplet"_s);
    // The full install is selected at the start. Both radio buttons share the group box as parent,
    // so Qt's auto-exclusivity keeps exactly one of them checked.
    rbLogicielComplet->setChecked(true);
    rbSousVersion = named(new QRadioButton(u"Installer une mise à jour"_s), u"rbSousVersion"_s);
    choices->addWidget(rbLogicielComplet);
    // The explanation is split over two labels, each indented by 20 so it sits under its radio
    // button.
    choices->addWidget(style::petitTexte(u"Sélectionnez cette option pour démarrer le processus "
                                         "de téléchargement et d'installation complète"_s,
        20));
    choices->addWidget(style::petitTexte(u"de votre logiciel."_s, 20));
    choices->addSpacing(4);
    choices->addWidget(rbSousVersion);
    choices->addWidget(style::petitTexte(
        u"Sélectionnez cette option pour démarrer le processus de téléchargement d'une sous "
        "version."_s,
        20));
    choices->addWidget(style::petitTexte(u"Rappel : une sous-version est un fichier qui améliore "
                                         "ou corrige un logiciel déjà installé."_s,
        20));
    layout->addWidget(group);
    layout->addStretch();

    btEtape1 = named(new QPushButton(u"Démarrer    "_s), u"btEtape1"_s);
    btEtape1->setDefault(true);
    auto* bottom = new QHBoxLayout;
    // The stretch before the button pushes it to the right edge of the page.
    bottom->addStretch();
    bottom->addWidget(btEtape1);
    layout->addLayout(bottom);
}

} // namespace vex::vexinstall
