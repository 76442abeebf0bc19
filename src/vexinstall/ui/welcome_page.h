// Page 0: the welcome page and the choice of the task.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QRadioButton;

namespace vex::vexinstall {

class WelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePage(QWidget* parent = nullptr);

    QLabel* pnTitreLogiciel = nullptr;
    QRadioButton* rbLogicielComplet = nullptr;
    QRadioButton* rbSousVersion = nullptr;
    QPushButton* btEtape1 = nullptr;
};

} // namespace vex::vexinstall
