/*
 * Hides the tab bar, takes its focus away and ignores keys, so page-turning keys reach the parent.
 */
#include "ui/page_control.h"

#include <QKeyEvent>
#include <QTabBar>

namespace vex::ui {

PageControl::PageControl(QWidget* parent)
    : QTabWidget(parent)
{
    setDocumentMode(true);
    tabBar()->hide();
    tabBar()->setFocusPolicy(Qt::NoFocus);
}

void PageControl::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

} // namespace vex::ui
