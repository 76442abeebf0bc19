// Qt's own texts (the buttons of a question, the file and print dialogs) in French, as the
// rest of the programs.
#pragma once

class QCoreApplication;
class QTranslator;

namespace vex::ui {

// Installs Qt's French translations on `application`: from a "translations" folder beside the
// program when there is one (a deployed program), else from Qt's own folder. The translator,
// owned by `application`; nullptr when none could be loaded (Qt's English then stays).
QTranslator* loadFrenchTranslations(QCoreApplication& application);

} // namespace vex::ui
