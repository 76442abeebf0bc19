/*
 * Implements the scripted desktop seams. Each seam keeps a queue of answers that the test fills
 * through expect(). Each call from the code under test records what it was asked, takes the front
 * answer, and adds a GoogleTest failure when the queue is empty. verifyAllConsumed reports every
 * answer left over and then empties the queue, so one call at the end of a test checks both
 * directions. Message boxes and file dialogs also note their text or caption whenever the
 * application's override cursor is the wait cursor.
 */
#include "scripted_seams.h"

#include "test_environment.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace vex::test {

namespace {

// Used only to name an answer in failure texts; a value outside the four listed gives "?".
const char* answerName(ui::MessageAnswer answer)
{
    switch (answer) {
    case ui::MessageAnswer::Ok: return "Ok";
    case ui::MessageAnswer::Cancel: return "Cancel";
    case ui::MessageAnswer::Yes: return "Yes";
    case ui::MessageAnswer::No: return "No";
    }
    return "?";
}

// The answer of a box nobody expected: the one that changes nothing.
ui::MessageAnswer safestAnswer(ui::MessageButtons buttons)
{
    // Boxes that offer Cancel get Cancel, a Yes/No box gets No, and a plain Ok box gets Ok; a
    // value outside these falls back to Ok.
    switch (buttons) {
    case ui::MessageButtons::Ok: return ui::MessageAnswer::Ok;
    case ui::MessageButtons::OkCancel:
    case ui::MessageButtons::YesNoCancel: return ui::MessageAnswer::Cancel;
    case ui::MessageButtons::YesNo: return ui::MessageAnswer::No;
    }
    return ui::MessageAnswer::Ok;
}

} // namespace

// Only the application-wide override cursor is looked at, so a wait cursor set on a single widget
// does not count here.
bool hourglassShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

void ScriptedMessages::expect(ui::MessageAnswer answer, const QString& textContains)
{
    expected_.push_back({ answer, textContains });
}

// The message is recorded before any check, so shown() also holds unexpected boxes.
ui::MessageAnswer ScriptedMessages::show(const ui::Message& message)
{
    shown_.push_back(message);
    if (hourglassShown())
        underHourglass_.append(message.text);
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected message box: " << message.text.toStdString();
        return safestAnswer(message.buttons);
    }
    Expected next = expected_.front();
    expected_.pop_front();
    // A text mismatch is a failure but still consumes and returns the scripted answer, so later
    // expectations stay in step; for example, expect(Yes, "Delete") followed by a box reading
    // "Remove file?" fails and answers Yes. An empty textContains matches every text.
    if (!message.text.contains(next.textContains))
        ADD_FAILURE() << "message box \"" << message.text.toStdString() << "\" does not contain \""
                      << next.textContains.toStdString() << '"';
    return next.answer;
}

void ScriptedMessages::verifyAllConsumed()
{
    for (const Expected& left : expected_)
        ADD_FAILURE() << "expected message box never shown (answer " << answerName(left.answer)
                      << ", text containing \"" << left.textContains.toStdString() << "\")";
    // Emptying the queue keeps a second call from reporting the same leftovers again.
    expected_.clear();
}

// Only the caption is used; parent, folder and filter are ignored.
QString ScriptedFileDialog::openFileName(
    QWidget*, const QString& caption, const QString&, const QString&)
{
    if (hourglassShown())
        underHourglass_.append(caption);
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << caption.toStdString();
        // An unexpected dialog returns an empty name, which callers take as a cancelled dialog.
        return {};
    }
    QString answer = answers_.front();
    answers_.pop_front();
    return answer;
}

QString ScriptedFileDialog::saveFileName(
    QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    // Save dialogs draw from the same queue as open dialogs, so answers for both kinds are
    // consumed in the order the dialogs appear.
    return openFileName(parent, caption, folder, filter);
}

void ScriptedFileDialog::verifyAllConsumed()
{
    for (const QString& left : answers_)
        ADD_FAILURE() << "expected file dialog never opened (answer \"" << left.toStdString()
                      << "\")";
    answers_.clear();
}

bool ScriptedShell::open(
    const QString& fileOrUrl, const QStringList& arguments, const QString& workingDirectory)
{
    // The call is recorded even when nobody expected it.
    calls_.push_back({ fileOrUrl, arguments, workingDirectory });
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected shell open: " << fileOrUrl.toStdString();
        return false;
    }
    bool started = answers_.front();
    answers_.pop_front();
    return started;
}

void ScriptedShell::verifyAllConsumed()
{
    if (!answers_.empty())
        ADD_FAILURE() << answers_.size() << " expected shell open(s) never came";
    answers_.clear();
}

// The text is kept even when unexpected, so text() is always the last copy. expected_ is only a
// count: two expect() calls allow any two copies, whatever their text.
void ScriptedClipboard::setText(const QString& text)
{
    text_ = text;
    if (expected_ == 0)
        ADD_FAILURE() << "unexpected copy to the clipboard: " << text.toStdString();
    else
        --expected_;
}

void ScriptedClipboard::verifyAllConsumed()
{
    if (expected_ != 0)
        ADD_FAILURE() << expected_ << " expected clipboard copies never came";
    expected_ = 0;
}

bool ScriptedPrinter::print(QWidget*, const QTextDocument& document)
{
    // The document's plain text is recorded before the check, so printed() also lists unexpected
    // jobs.
    printed_.push_back(document.toPlainText());
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected print job";
        return false;
    }
    bool done = answers_.front();
    answers_.pop_front();
    return done;
}

void ScriptedPrinter::verifyAllConsumed()
{
    if (!answers_.empty())
        ADD_FAILURE() << answers_.size() << " expected print job(s) never came";
    answers_.clear();
}

// These return the set the harness created when the running test started; a reference kept into a
// later test refers to a set that was destroyed when the next test started.
ScriptedMessages& messages()
{
    return currentSeams().messages;
}
ScriptedFileDialog& fileDialog()
{
    return currentSeams().fileDialog;
}
ScriptedShell& shell()
{
    return currentSeams().shell;
}
ScriptedClipboard& clipboard()
{
    return currentSeams().clipboard;
}
ScriptedPrinter& printer()
{
    return currentSeams().printer;
}

} // namespace vex::test
