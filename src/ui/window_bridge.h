// The window side of the logic-to-window contract: texts go to the message seam, each step
// moves the window's progress and handles its pending events.
#pragma once

#include "common/window_contract.h"

#include <functional>

namespace vex::ui {

class WindowBridge : public WindowContract {
public:
    explicit WindowBridge(std::function<void()> onStep = {}, std::function<bool()> isCancelled = {},
        std::chrono::milliseconds tickInterval = std::chrono::milliseconds(15));

    MessageAnswer show(const Message& message) override;
    bool cancelled() override;

protected:
    void step() override;

private:
    std::function<void()> onStep_;
    std::function<bool()> isCancelled_;
};

} // namespace vex::ui
