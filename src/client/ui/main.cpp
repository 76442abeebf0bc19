// `client`: prepares one workstation for the product installed in the shared folder it is
// started from.
#include "client/ui/enregistrement.h"
#include "ui/program_window.h"
#include "ui/translations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    vex::ui::endOnlyByDecision();
    vex::ui::loadFrenchTranslations(application);
    vex::client::TfmEnregistrement fenetre(vex::client::TfmEnregistrement::dossierProgramme());
    if (!fenetre.identifie())
        return 1;
    fenetre.exec();
    return 0;
}
