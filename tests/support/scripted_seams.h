// Scripted stand-ins for the desktop seams. The test harness installs a fresh set for every
// test and fails the test on a message nobody expected or an answer nobody asked for.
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
    void verifyAllConsumed();

private:
    struct Expected {
        ui::MessageAnswer answer;
        QString textContains;
    };
    std::deque<Expected> expected_;
    std::vector<ui::Message> shown_;
};

class ScriptedFileDialog final : public ui::FileDialog {
public:
    // The next dialog returns `fileName` (empty: cancelled).
    void expect(const QString& fileName) { answers_.push_back(fileName); }
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
        const QString& filter) override;
    void verifyAllConsumed();

private:
    std::deque<QString> answers_;
};

class RecordingShell final : public ui::ShellService {
public:
    struct Call {
        QString fileOrUrl;
        QStringList arguments;
        QString workingDirectory;
    };
    bool open(const QString& fileOrUrl, const QStringList& arguments,
        const QString& workingDirectory) override;
    const std::vector<Call>& calls() const { return calls_; }
    // What the next calls return (true: started).
    bool succeeds = true;

private:
    std::vector<Call> calls_;
};

class RecordingClipboard final : public ui::ClipboardService {
public:
    void setText(const QString& text) override { text_ = text; }
    const QString& text() const { return text_; }

private:
    QString text_;
};

class RecordingPrinter final : public ui::PrinterService {
public:
    bool print(QWidget* parent, const QTextDocument& document) override;
    const QStringList& printed() const { return printed_; } // plain text of each document
    bool succeeds = true;

private:
    QStringList printed_;
};

// The seams installed for the running test.
ScriptedMessages& messages();
ScriptedFileDialog& fileDialog();
RecordingShell& shell();
RecordingClipboard& clipboard();
RecordingPrinter& printer();

} // namespace vex::test
