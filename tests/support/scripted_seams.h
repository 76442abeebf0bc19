// Scripted stand-ins for the desktop seams. The test harness installs a fresh set for every
// test and fails the test on a box, dialog, shell start, copy or print job nobody expected,
// and on an expected one that never came.
#pragma once

#include "ui/desktop.h"
#include "ui/messages.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace vex::test {

class ScriptedMessages final : public ui::MessageSink {
public:
    // The next message gets `answer`; when `textContains` is given, its text must contain it.
    void expect(ui::MessageAnswer answer, const QString& textContains = {});
    ui::MessageAnswer show(const ui::Message& message) override;

    const std::vector<ui::Message>& shown() const { return shown_; }
    // The texts of the messages shown while the hourglass was the cursor.
    const QStringList& shownUnderHourglass() const { return underHourglass_; }
    void verifyAllConsumed();

private:
    struct Expected {
        ui::MessageAnswer answer;
        QString textContains;
    };
    std::deque<Expected> expected_;
    std::vector<ui::Message> shown_;
    QStringList underHourglass_;
};

class ScriptedFileDialog final : public ui::FileDialog {
public:
    // The next dialog, open or save, returns `fileName` (empty: cancelled).
    void expect(const QString& fileName) { answers_.push_back(fileName); }
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
        const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& folder,
        const QString& filter) override;
    // The captions of the dialogs opened while the hourglass was the cursor.
    const QStringList& openedUnderHourglass() const { return underHourglass_; }
    void verifyAllConsumed();

private:
    std::deque<QString> answers_;
    QStringList underHourglass_;
};

// Nothing is started: each shell "open" must be expected, and is recorded.
class ScriptedShell final : public ui::ShellService {
public:
    struct Call {
        QString fileOrUrl;
        QStringList arguments;
        QString workingDirectory;
    };
    // The next open returns `started`.
    void expect(bool started = true) { answers_.push_back(started); }
    bool open(const QString& fileOrUrl, const QStringList& arguments,
        const QString& workingDirectory) override;
    const std::vector<Call>& calls() const { return calls_; }
    void verifyAllConsumed();

private:
    std::deque<bool> answers_;
    std::vector<Call> calls_;
};

class ScriptedClipboard final : public ui::ClipboardService {
public:
    // The next copy to the clipboard is expected.
    void expect() { ++expected_; }
    void setText(const QString& text) override;
    const QString& text() const { return text_; }
    void verifyAllConsumed();

private:
    int expected_ = 0;
    QString text_;
};

class ScriptedPrinter final : public ui::PrinterService {
public:
    // The next print job returns `printed` (false: cancelled or failed).
    void expect(bool printed = true) { answers_.push_back(printed); }
    // A machine without a default printer: every print job is then unexpected.
    void removeDefaultPrinter() { hasPrinter_ = false; }
    bool hasDefaultPrinter() override { return hasPrinter_; }
    bool print(QWidget* parent, const QTextDocument& document) override;
    const QStringList& printed() const { return printed_; } // plain text of each document
    void verifyAllConsumed();

private:
    std::deque<bool> answers_;
    QStringList printed_;
    bool hasPrinter_ = true;
};

// The cursor the user sees is the hourglass.
bool hourglassShown();

// The seams installed for the running test.
ScriptedMessages& messages();
ScriptedFileDialog& fileDialog();
ScriptedShell& shell();
ScriptedClipboard& clipboard();
ScriptedPrinter& printer();

} // namespace vex::test
