/*
 * Builds white backgrounds and labels at fixed rectangles; each widget made here is created with
 * the given parent, so Qt's parent ownership deletes it along with the form.
 */
#include "ui/form_widgets.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace vex::ui {

void fillWhite(QWidget* widget)
{
    // Without auto-fill the Window colour set below is never painted.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
}

QWidget* whitePanel(QWidget* parent, QRect place)
{
    auto* panel = new QWidget(parent);
    panel->setGeometry(place);
    fillWhite(panel);
    return panel;
}

QLabel* placedLabel(QWidget* parent, const QString& name, const QString& text, QRect place,
    int pointSize, bool bold)
{
    auto* label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setGeometry(place);
    // The font is replaced only when a size or bold is asked, so otherwise the label keeps the
    // font it inherits.
    if (pointSize > 0 || bold) {
        QFont font = label->font();
        if (pointSize > 0)
            font.setPointSize(pointSize);
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}

} // namespace vex::ui
