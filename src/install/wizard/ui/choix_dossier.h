// The folder chooser of the wizard's folder page, behind a seam so that tests pick folders.
// The chooser asks `peutFermer` before it closes on a folder: while it says no, the chooser
// stays open for another choice.
#pragma once

#include "ui/seam.h"

#include <QString>

#include <functional>

class QWidget;

namespace vex::install {

class ChoixDossier {
public:
    virtual ~ChoixDossier() = default;
    // The confirmed folder, empty when the user cancels.
    virtual QString choisir(QWidget* parent, const QString& depart,
        const std::function<bool(const QString&)>& peutFermer)
        = 0;
};
using ChoixDossiers = ui::Seam<ChoixDossier>;

} // namespace vex::install
