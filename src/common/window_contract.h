// The one contract between a piece of logic and the window that started it: the texts it
// shows, a progress tick that keeps the window alive, and whether the user asked to stop.
// Qt Core only, so that logic libraries take it without linking widgets.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <chrono>

namespace vex {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct Message {
    MessageIcon icon = MessageIcon::None;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    QString title; // empty: the application's title
};

// Where modal texts go: a message box in the programs, a script in the tests.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MessageAnswer show(const Message& message) = 0;
};

// What long work on the GUI thread needs from its window. `tick` may be called as often as the
// work likes (per block copied, per transfer callback): the window's `step` runs at most once
// per interval, so the work never pays for painting.
class WindowContract : public MessageSink {
public:
    explicit WindowContract(std::chrono::milliseconds tickInterval = std::chrono::milliseconds(15))
        : tickInterval_(tickInterval)
    { }

    void tick()
    {
        if (sinceLastStep_.isValid() && sinceLastStep_.elapsed() < tickInterval_.count())
            return;
        sinceLastStep_.start();
        step();
    }
    // Unthrottled: for the points where the window must show a state now (a step's end).
    void tickNow()
    {
        sinceLastStep_.start();
        step();
    }

    virtual bool cancelled() { return false; }

    MessageAnswer inform(const QString& text)
    {
        return show({ MessageIcon::Information, text, MessageButtons::Ok, {} });
    }
    MessageAnswer warn(const QString& text)
    {
        return show({ MessageIcon::Warning, text, MessageButtons::Ok, {} });
    }
    MessageAnswer error(const QString& text)
    {
        return show({ MessageIcon::Error, text, MessageButtons::Ok, {} });
    }
    bool confirm(const QString& text)
    {
        return show({ MessageIcon::Question, text, MessageButtons::YesNo, {} })
            == MessageAnswer::Yes;
    }

protected:
    // Moves the window's progress and handles its pending events.
    virtual void step() { }

private:
    std::chrono::milliseconds tickInterval_;
    QElapsedTimer sinceLastStep_;
};

} // namespace vex
