// Pieces of the fixed-geometry forms of `install` and `client`: white backgrounds and labels
// placed where the form puts them.
#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace vex::ui {

// Gives `widget` a white background of its own.
void fillWhite(QWidget* widget);
// A white panel at `place` in `parent`.
QWidget* whitePanel(QWidget* parent, QRect place);
// A label at `place`, named `name` when given; `pointSize` 0 keeps the form's size.
QLabel* placedLabel(QWidget* parent, const QString& name, const QString& text, QRect place,
    int pointSize = 0, bool bold = false);

} // namespace vex::ui
