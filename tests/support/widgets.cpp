/*
 * Implements the widget-driving helpers declared in widgets.h. A click is a real mouse event, sent
 * only to a button that is enabled and visible. whenModal polls from a timer owned by the
 * application, so it must be armed before the call that opens the dialog, and its action then runs
 * inside that dialog's event loop. waitUntil keeps handling events while it waits, so timers and
 * queued signals still run.
 */
#include "widgets.h"

#include <QDeadlineTimer>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace vex::test {

void click(QObject* root, const QString& name)
{
    auto* button = find<QAbstractButton>(root, name);
    // find() has already reported the missing button.
    if (button == nullptr)
        return;
    // A disabled or hidden button would swallow the click without a word, so the test fails here
    // instead.
    if (!button->isEnabled() || !button->isVisible()) {
        ADD_FAILURE() << "button " << name.toStdString() << " cannot be clicked (enabled "
                      << button->isEnabled() << ", visible " << button->isVisible() << ')';
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

void whenModal(std::function<void(QWidget*)> action, std::chrono::milliseconds timeout)
{
    // The modal that is open now is remembered so that it is not taken for the new one. QPointer
    // turns null if it is deleted meanwhile.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    // Owned by the application and deleted once it has acted, whatever the test does after.
    auto* timer = new QTimer(QCoreApplication::instance());
    // Polls every 10 ms until a new modal appears or the deadline passes.
    timer->setInterval(10);
    QObject::connect(
        timer, &QTimer::timeout, [timer, deadline = QDeadlineTimer(timeout), before, action]() {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && modal != before) {
                // Stopped before `action` runs, because the action may spin a nested event loop.
                // Without this the timer would fire again and act twice on the same modal.
                timer->stop();
                timer->deleteLater();
                action(modal);
                return;
            }
            if (deadline.hasExpired()) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no modal dialog opened in time";
            }
        });
    timer->start();
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    // Checked once more so that a condition that came true just at the deadline still counts.
    return done();
}

bool saveScreenshot(QWidget* widget, const QString& file)
{
    return widget->grab().save(file);
}

} // namespace vex::test
