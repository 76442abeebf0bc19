/*
 * Keeps a static list of registered program windows, newest last, from which programWindow picks
 * the owner of a box. When none of them is visible, it falls back on Qt's modal and top-level
 * windows. exitWhenClosed attaches a watcher, owned by the window, that ends the event loop after
 * a close the window accepted.
 */
#include "ui/program_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace vex::ui {

namespace {

// A function-local static exists before the first ProgramWindow registers, whatever the order of
// static initialisation.
std::vector<QWidget*>& registered()
{
    static std::vector<QWidget*> windows;
    return windows;
}

class ClosedWatcher final : public QObject {
public:
    ClosedWatcher(QWidget& window, std::function<int()> status)
        : QObject(&window)
        , window_(&window)
        , status_(std::move(status))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Close) {
            // Decided once the close has run: the window may still refuse it.
            QTimer::singleShot(0, this, [this] {
                // QPointer is null if the window was destroyed meanwhile, and a window that is
                // still visible refused the close.
                if (window_ && !window_->isVisible())
                    QCoreApplication::exit(status_());
            });
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<int()> status_;
};

} // namespace

ProgramWindow::ProgramWindow(QWidget* window)
    : window_(window)
{
    registered().push_back(window);
}

ProgramWindow::~ProgramWindow()
{
    auto& windows = registered();
    // Removes every entry equal to this window.
    windows.erase(std::remove(windows.begin(), windows.end(), window_), windows.end());
}

QWidget* programWindow()
{
    const auto& windows = registered();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Popups, tooltips and message boxes are never chosen as owner.
        if (window->isVisible() && window->windowType() != Qt::Popup
            && window->windowType() != Qt::ToolTip && !qobject_cast<QMessageBox*>(window))
            return window;
    }
    return nullptr;
}

void endOnlyByDecision()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void exitWhenClosed(QWidget& window, std::function<int()> status)
{
    new ClosedWatcher(window, std::move(status));
}

} // namespace vex::ui
