#include "ui/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace vex::ui {

namespace {

class BoxMessages final : public MessageSink {
public:
    MessageAnswer show(const Message& message) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(
            message.title.isEmpty() ? QApplication::applicationDisplayName() : message.title);
        box.setText(message.text);
        box.setIcon(iconOf(message.icon));
        switch (message.buttons) {
        case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MessageButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
        case QMessageBox::Cancel: return MessageAnswer::Cancel;
        default: return MessageAnswer::Ok;
        }
    }

private:
    static QMessageBox::Icon iconOf(MessageIcon icon)
    {
        switch (icon) {
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Question: return QMessageBox::Question;
        case MessageIcon::None: break;
        }
        return QMessageBox::NoIcon;
    }
};

} // namespace

template <> MessageSink& Seam<MessageSink>::builtIn()
{
    static BoxMessages boxes;
    return boxes;
}

MessageAnswer showMessage(
    MessageIcon icon, const QString& text, MessageButtons buttons, const QString& title)
{
    return Messages::get().show(Message { icon, text, buttons, title });
}

} // namespace vex::ui
