// Keeps a window alive during long work on the GUI thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vex::ui {

class WindowBridge;

// Handles the pending events once.
void pumpEvents();

// Handles events for `duration`, sleeping between them (a pause that keeps the window alive).
void pumpFor(std::chrono::milliseconds duration);

// A `tick` callback for long work that takes a plain function: the window contract's tick
// (`onTick`, then the events pumped, at most once per `interval`). Copies share one throttle.
class PumpTick {
public:
    explicit PumpTick(std::function<void()> onTick = {},
        std::chrono::milliseconds interval = std::chrono::milliseconds(15));
    void operator()();

private:
    std::shared_ptr<WindowBridge> bridge_;
};

} // namespace vex::ui
