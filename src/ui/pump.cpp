/*
 * Pumps Qt events once or through a timed pause. PumpTick copies share one WindowBridge, and so
 * share its throttle.
 */
#include "ui/pump.h"

#include "ui/window_bridge.h"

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
        // Each pass handles up to 5 ms of events and then sleeps 5 ms, so the deadline is checked
        // about every 10 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

PumpTick::PumpTick(std::function<void()> onTick, std::chrono::milliseconds interval)
    : bridge_(std::make_shared<WindowBridge>(std::move(onTick), nullptr, interval))
{ }

void PumpTick::operator()()
{
    bridge_->tick();
}

} // namespace vex::ui
