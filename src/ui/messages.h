// Modal message boxes, behind a seam so that tests answer them and see every text.
#pragma once

#include "ui/seam.h"

#include <QString>

class QWidget;

namespace vex::ui {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct Message {
    MessageIcon icon = MessageIcon::None;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    QString title; // empty: the application's title
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MessageAnswer show(const Message& message) = 0;
};

using Messages = Seam<MessageSink>;

// Shorthands over Messages::get().
MessageAnswer showMessage(MessageIcon icon, const QString& text,
    MessageButtons buttons = MessageButtons::Ok, const QString& title = {});
inline void inform(const QString& text)
{
    showMessage(MessageIcon::Information, text);
}
inline void warn(const QString& text)
{
    showMessage(MessageIcon::Warning, text);
}
inline void error(const QString& text)
{
    showMessage(MessageIcon::Error, text);
}
inline bool confirm(const QString& text)
{
    return showMessage(MessageIcon::Question, text, MessageButtons::YesNo) == MessageAnswer::Yes;
}

} // namespace vex::ui
