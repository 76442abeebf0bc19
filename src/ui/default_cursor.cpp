#include "ui/default_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace vex::ui {

DefaultCursor::DefaultCursor()
{
    // On top of the override stack, so that the hourglass comes back when the box closes.
    if (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        pushed_ = true;
    }
}

DefaultCursor::~DefaultCursor()
{
    if (pushed_)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace vex::ui
