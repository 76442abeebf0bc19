// What the walk-through's phases share: the pictures folder and its page list, the checks and
// their summary, the answering of message boxes, the shell and printer it acts through, and
// the readers of what the programs left on the system.
#pragma once

#include "ui/desktop.h"
#include "ui/messages.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

namespace vex::walkthrough {

QString asText(const std::filesystem::path& path);

// Pictures numbered in the order they are taken, across the phases of one walk-through;
// pages.txt lists them, one line each: file, a tab, the caption.
class Shots {
public:
    explicit Shots(QString folder);
    const QString& folder() const { return folder_; }
    void take(QWidget* widget, const QString& name, const QString& caption);
    void save(const QPixmap& picture, const QString& name, const QString& caption);

private:
    QString folder_;
};

class Run;

// Answers every box as a user would ("Yes" to a question, "OK" otherwise) and photographs it
// over its window. A box nobody expected, or an expected text that never came, is a failure.
class DriverMessages final : public ui::MessageSink {
public:
    explicit DriverMessages(Run& run)
        : run_(run)
    { }
    void expect(const QString& textContains) { expected_.push_back(textContains); }
    ui::MessageAnswer show(const ui::Message& message) override;
    void verifyAllCame();

private:
    Run& run_;
    std::deque<QString> expected_;
    int count_ = 0;
};

class Run {
public:
    explicit Run(const QString& shotsFolder);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Records one check in the summary; returns `ok`.
    bool check(bool ok, const QString& what);
    // A check that only a failure puts in the summary (controls found, buttons usable).
    bool require(bool ok, const QString& what) { return ok || check(false, what); }
    // The exit status: the number of failed checks.
    int finish();

    Shots shots;
    DriverMessages messages;

private:
    int failures_ = 0;
};

// Records each shell "open"; starts the program for real when asked.
class RecordingShell final : public ui::ShellService {
public:
    explicit RecordingShell(bool start)
        : start_(start)
    { }
    bool open(const QString& fileOrUrl, const QStringList& arguments,
        const QString& workingDirectory) override;
    QStringList calls;
    qint64 startedPid = 0;

private:
    bool start_;
};

// A default printer that prints into a PDF file.
class PdfPrinter final : public ui::PrinterService {
public:
    explicit PdfPrinter(QString file)
        : file_(std::move(file))
    { }
    bool hasDefaultPrinter() override { return true; }
    bool print(QWidget* parent, const QTextDocument& document) override;
    const QString& file() const { return file_; }

private:
    QString file_;
};

template <class W> W* findNamed(Run& run, QWidget* root, const QString& name)
{
    W* widget = root->findChild<W*>(name);
    run.require(widget != nullptr, u"la fenêtre a son contrôle "_qs + name);
    return widget;
}

void clickButton(Run& run, QWidget* root, const QString& name);
void clickLabel(Run& run, QWidget* root, const QString& name);
// Runs `action` on the next modal window, from inside its event loop.
void whenModal(std::function<void(QWidget*)> action);

// What lnkinfo, a reader of the shortcut format that this project did not write, reads in a
// shortcut; empty when it cannot read it.
QString lnkinfo(const QString& link);

// The state each phase must leave.
void checkInstallation(Run& run, const QString& folder);
void checkPackage(Run& run, const QString& folder, const QString& label);
void checkWorkstation(Run& run, const QString& folder);
void checkUninstalled(Run& run, const QString& folder);

} // namespace vex::walkthrough
