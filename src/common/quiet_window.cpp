/*
 * Stands in for the window during an unattended run. show records each message in order and logs
 * it with a French prefix for its icon. For a question, it asks the optional answerer first and
 * falls back on safeAnswer, then logs the reply. The run reads outcomes back through shown and
 * failureSince.
 */
#include "common/quiet_window.h"

using namespace Qt::StringLiterals;

namespace vex::common {

namespace {

// Information and None carry no prefix, so their text is logged bare.
QString prefix(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error: return u"Erreur : "_s;
    case MessageIcon::Warning: return u"Avertissement : "_s;
    case MessageIcon::Question: return u"Question : "_s;
    default: return {};
    }
}

QString answerText(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Yes: return u"Oui"_s;
    case MessageAnswer::No: return u"Non"_s;
    case MessageAnswer::Cancel: return u"Annuler"_s;
    case MessageAnswer::Ok: return u"OK"_s;
    }
    return {};
}

} // namespace

QuietWindow::QuietWindow(RunLog& log, Answerer answerer)
    : log_(log)
    , answerer_(std::move(answerer))
{ }

MessageAnswer QuietWindow::safeAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
    case MessageButtons::YesNo: return MessageAnswer::No;
    }
    // Reached only for a value outside the enum's cases.
    return MessageAnswer::Cancel;
}

MessageAnswer QuietWindow::show(const Message& message)
{
    // Recorded before anything else, so failureSince also sees OK-only boxes.
    shown_ << message;
    log_.write(prefix(message.icon) + message.text);
    // OK-only boxes return without consulting the answerer and log no reply.
    if (message.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    std::optional<MessageAnswer> decided;
    if (answerer_)
        decided = answerer_(message);
    const MessageAnswer answer = decided.value_or(safeAnswer(message.buttons));
    log_.write(u"Réponse automatique : "_s + answerText(answer));
    return answer;
}

bool QuietWindow::failureSince(qsizetype from) const
{
    // Passing shown().size(), taken before a step, checks only that step's messages.
    for (qsizetype i = from; i < shown_.size(); ++i) {
        const MessageIcon icon = shown_.at(i).icon;
        if (icon == MessageIcon::Error || icon == MessageIcon::None)
            return true;
    }
    return false;
}

} // namespace vex::common
