// The logic-to-window contract of an unattended run: every text goes to the log instead of a
// box, and every question is answered at once, the safe way unless the run decided otherwise.
#pragma once

#include "common/run_log.h"
#include "common/window_contract.h"

#include <QList>

#include <functional>
#include <optional>

namespace vex::common {

class QuietWindow : public WindowContract {
public:
    // Decides a question's answer; nullopt leaves it to the safe default.
    using Answerer = std::function<std::optional<MessageAnswer>(const Message&)>;

    explicit QuietWindow(RunLog& log, Answerer answerer = {});

    MessageAnswer show(const Message& message) override;

    // What was shown, in order: the run reads the outcome of a step from it.
    const QList<Message>& shown() const { return shown_; }
    // Whether an error (or a plain box, which the steps use for their failures) was shown
    // since `from`.
    bool failureSince(qsizetype from) const;

    // The safe answer: no, or cancel; OK where OK is the only button.
    static MessageAnswer safeAnswer(MessageButtons buttons);

private:
    RunLog& log_;
    Answerer answerer_;
    QList<Message> shown_;
};

} // namespace vex::common
