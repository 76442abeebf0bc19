/*
 * Turns a Message into a French-captioned QMessageBox and maps the button clicked back to a
 * MessageAnswer. The built-in MessageSink shows that box modally over programWindow(); showMessage
 * calls whatever sink Messages::get() returns, under a DefaultCursor so the arrow shows while the
 * user is asked.
 */
#include "ui/messages.h"

#include "ui/default_cursor.h"
#include "ui/program_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <memory>

namespace vex::ui {

namespace {

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    // None, and any value not listed, falls through to NoIcon.
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

class BoxMessages final : public MessageSink {
public:
    MessageAnswer show(const Message& message) override
    {
        std::unique_ptr<QMessageBox> box = messageBox(message, programWindow());
        switch (box->exec()) {
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
        case QMessageBox::Cancel: return MessageAnswer::Cancel;
        // Any other result, Ok included, answers Ok.
        default: return MessageAnswer::Ok;
        }
    }
};

} // namespace

template <> MessageSink& Seam<MessageSink>::builtIn()
{
    static BoxMessages boxes;
    return boxes;
}

std::unique_ptr<QMessageBox> messageBox(const Message& message, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    // An empty title falls back to the application's display name.
    box->setWindowTitle(
        message.title.isEmpty() ? QApplication::applicationDisplayName() : message.title);
    box->setText(message.text);
    box->setIcon(iconOf(message.icon));
    // Ok stays the set for MessageButtons::Ok and for any value the switch does not name.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (message.buttons) {
    case MessageButtons::Ok: break;
    case MessageButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    box->setStandardButtons(buttons);
    // The programs speak French, whatever translations the system carries.
    const std::pair<QMessageBox::StandardButton, QString> captions[] = {
        { QMessageBox::Ok, QStringLiteral("OK") },
        { QMessageBox::Cancel, QStringLiteral("Annuler") },
        { QMessageBox::Yes, QStringLiteral("&Oui") },
        { QMessageBox::No, QStringLiteral("&Non") },
    };
    // button() gives null for buttons not in the set, so only the shown ones are renamed; for
    // YesNo, just Oui and Non.
    for (const auto& [button, caption] : captions)
        if (QAbstractButton* shown = box->button(button))
            shown->setText(caption);
    return box;
}

MessageAnswer showMessage(const Message& message)
{
    // Lives until show returns, so the arrow stays for the whole modal box and the previous cursor
    // comes back after.
    DefaultCursor cursor;
    return Messages::get().show(message);
}

MessageAnswer showMessage(
    MessageIcon icon, const QString& text, MessageButtons buttons, const QString& title)
{
    // Aggregate order: icon, text, buttons, title.
    return showMessage(Message { icon, text, buttons, title });
}

} // namespace vex::ui
