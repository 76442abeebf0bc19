#include "ui/pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace vex::ui {

void pumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void pumpFor(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

PumpTick::PumpTick(std::function<void()> onTick, std::chrono::milliseconds interval)
    : onTick_(std::move(onTick))
    , interval_(interval)
{ }

void PumpTick::operator()()
{
    if (sinceLast_.isValid() && sinceLast_.elapsed() < interval_.count())
        return;
    sinceLast_.start();
    if (onTick_)
        onTick_();
    pumpEvents();
}

} // namespace vex::ui
