/*
 * Supplies the built-in folder chooser behind the ChoixDossier seam. It is Qt's widget-based
 * directory dialog, and its accept step first asks the caller's predicate. A refused folder keeps
 * the dialog open for another pick, and cancelling gives an empty string. builtIn hands out one
 * function-local static instance.
 */
#include "install/wizard/ui/choix_dossier.h"

#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace vex::install {

namespace {

// Qt's own directory chooser, which asks before it closes on a folder.
class DialogueDossier final : public QFileDialog {
public:
    DialogueDossier(QWidget* parent, const QString& depart,
        const std::function<bool(const QString&)>& peutFermer)
        : QFileDialog(parent, u"Dossier d'installation"_s, depart)
        , peutFermer_(peutFermer)
    {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        // Qt's widget-based dialog, whose French labels set below replace the default button and
        // field captions.
        setOption(QFileDialog::DontUseNativeDialog);
        setLabelText(QFileDialog::Accept, u"Choisir"_s);
        setLabelText(QFileDialog::Reject, u"Annuler"_s);
        setLabelText(QFileDialog::LookIn, u"Rechercher dans :"_s);
        setLabelText(QFileDialog::FileName, u"Dossier :"_s);
        setLabelText(QFileDialog::FileType, u"Type :"_s);
    }

    void accept() override
    {
        const QStringList choisis = selectedFiles();
        // The dialog closes when nothing is selected, when no predicate was given, or when the
        // predicate accepts the first selected folder. Otherwise it returns without closing, so
        // the user can choose again.
        if (choisis.isEmpty() || !peutFermer_ || peutFermer_(choisis.constFirst()))
            QFileDialog::accept();
    }

private:
    std::function<bool(const QString&)> peutFermer_;
};

class ChoixDossierQt final : public ChoixDossier {
public:
    QString choisir(QWidget* parent, const QString& depart,
        const std::function<bool(const QString&)>& peutFermer) override
    {
        DialogueDossier dialogue(parent, depart, peutFermer);
        // Cancel, or an accept with nothing selected, yields an empty string, which callers read
        // as a cancel.
        if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
            return {};
        return dialogue.selectedFiles().constFirst();
    }
};

} // namespace

} // namespace vex::install

// One chooser for the whole run, built on the first call.
template <> vex::install::ChoixDossier& vex::ui::Seam<vex::install::ChoixDossier>::builtIn()
{
    static vex::install::ChoixDossierQt service;
    return service;
}
