// Keeps a window alive during long work on the GUI thread.
#pragma once

#include <QElapsedTimer>

#include <chrono>
#include <functional>

namespace vex::ui {

// Handles the pending events once.
void pumpEvents();

// Handles events for `duration`, sleeping between them (a pause that keeps the window alive).
void pumpFor(std::chrono::milliseconds duration);

// A `tick` callback for long work: calls `onTick` and pumps the events, but at most once per
// `interval`, so that calling it per block copied costs next to nothing.
class PumpTick {
public:
    explicit PumpTick(std::function<void()> onTick = {},
        std::chrono::milliseconds interval = std::chrono::milliseconds(15));
    void operator()();

private:
    std::function<void()> onTick_;
    std::chrono::milliseconds interval_;
    QElapsedTimer sinceLast_;
};

} // namespace vex::ui
