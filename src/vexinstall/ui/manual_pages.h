// Pages 3 and 4: the manual procedures for the full package and for an update.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vex::ui {
class ClickableLabel;
}

namespace vex::vexinstall {

class FullManualPage : public QWidget {
    Q_OBJECT
public:
    explicit FullManualPage(QWidget* parent = nullptr);

    QLabel* pnTitreSECOURS_complete = nullptr;
    QPushButton* btTelechargerSecours = nullptr;
    QLabel* lbCheminRepCopie = nullptr;
    QPushButton* btInstallerSecours = nullptr;
};

class UpdateManualPage : public QWidget {
    Q_OBJECT
public:
    explicit UpdateManualPage(QWidget* parent = nullptr);

    QLabel* pnTitreSECOURS_SV = nullptr;
    ui::ClickableLabel* lbImprimerProcedureSV = nullptr;
    ui::ClickableLabel* imgImprimer = nullptr; // the printer picture beside the link, prints too
    QLabel* lbAdresseDLSV = nullptr;
    QLabel* lbNomFichierDLSV = nullptr;
    QPushButton* btParcourirSV = nullptr;
    QPushButton* btInstallSVManuelle = nullptr;
};

// The print link's text, which blinks.
QString printProcedureText();

} // namespace vex::vexinstall
