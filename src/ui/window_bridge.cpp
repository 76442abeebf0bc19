/*
 * Serves the window contract on the GUI side: messages go to showMessage, and each step runs the
 * optional callback before pumping events.
 */
#include "ui/window_bridge.h"

#include "ui/messages.h"
#include "ui/pump.h"

namespace vex::ui {

WindowBridge::WindowBridge(std::function<void()> onStep, std::function<bool()> isCancelled,
    std::chrono::milliseconds tickInterval)
    : WindowContract(tickInterval)
    , onStep_(std::move(onStep))
    , isCancelled_(std::move(isCancelled))
{ }

MessageAnswer WindowBridge::show(const Message& message)
{
    return showMessage(message);
}

bool WindowBridge::cancelled()
{
    // With no callback, the work is never cancelled.
    return isCancelled_ && isCancelled_();
}

void WindowBridge::step()
{
    if (onStep_)
        onStep_();
    pumpEvents();
}

} // namespace vex::ui
