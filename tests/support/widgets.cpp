#include "widgets.h"

#include <QDeadlineTimer>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace vex::test {

void click(QObject* root, const QString& name)
{
    auto* button = find<QAbstractButton>(root, name);
    if (button == nullptr)
        return;
    if (!button->isEnabled() || !button->isVisible()) {
        ADD_FAILURE() << "button " << name.toStdString() << " cannot be clicked (enabled "
                      << button->isEnabled() << ", visible " << button->isVisible() << ')';
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

void whenModal(std::function<void(QWidget*)> action, std::chrono::milliseconds timeout)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto timer = std::make_shared<QTimer>();
    auto deadline = std::make_shared<QDeadlineTimer>(timeout);
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, [timer, deadline, before, action]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != before) {
            timer->stop();
            action(modal);
            return;
        }
        if (deadline->hasExpired()) {
            timer->stop();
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
    return done();
}

bool saveScreenshot(QWidget* widget, const QString& file)
{
    return widget->grab().save(file);
}

} // namespace vex::test
