// A window for logic under test: it keeps the texts it is shown, answers them as told, and
// counts its steps. With the default interval every tick is a step.
#pragma once

#include "common/window_contract.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace vex::test {

class RecordingWindow : public WindowContract {
public:
    explicit RecordingWindow(std::function<void()> onStep = {},
        std::chrono::milliseconds tickInterval = std::chrono::milliseconds(0))
        : WindowContract(tickInterval)
        , onStep_(std::move(onStep))
    { }

    MessageAnswer show(const Message& message) override
    {
        shown.push_back(message);
        texts << message.text;
        return answer;
    }

    std::vector<Message> shown;
    QStringList texts;
    int steps = 0;
    MessageAnswer answer = MessageAnswer::Ok;

protected:
    void step() override
    {
        ++steps;
        if (onStep_)
            onStep_();
    }

private:
    std::function<void()> onStep_;
};

} // namespace vex::test
