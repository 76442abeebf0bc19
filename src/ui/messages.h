// Modal message boxes, behind a seam so that tests answer them and see every text.
#pragma once

#include "common/window_contract.h"
#include "ui/seam.h"

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

namespace vex::ui {

// The message types live with the logic-to-window contract; the seam is the window side.
using vex::Message;
using vex::MessageAnswer;
using vex::MessageButtons;
using vex::MessageIcon;
using vex::MessageSink;

using Messages = Seam<MessageSink>;

// The box the built-in sink shows for `message`, French buttons included; not yet shown.
std::unique_ptr<QMessageBox> messageBox(const Message& message, QWidget* parent);

// Every message goes through here: with the default cursor, whatever step shows it.
MessageAnswer showMessage(const Message& message);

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
