// Which window owns the message boxes and dialogs of a program, and how a program ends.
#pragma once

#include <QWidget>

#include <functional>

namespace vex::ui {

// While it lives, `window` is one of the program's own windows. Message boxes belong to the
// latest of them that is visible (the wizard while it runs, the main window otherwise), never
// to whatever window the system made active: a box without owner, closing while the program's
// windows are hidden, would end the program.
class ProgramWindow {
public:
    explicit ProgramWindow(QWidget* window);
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

private:
    QWidget* window_;
};

// The owner of a box opened now: the latest visible program window, else the modal window
// on top, else a visible top-level window; nullptr when there is none.
QWidget* programWindow();

// Qt ends a program when it sees no visible window: here a program ends by its own decision
// only. Call once, after the QApplication is made.
void endOnlyByDecision();

// Ends the program's event loop with `status()` once `window` has closed (a close that the
// window refuses ends nothing).
void exitWhenClosed(
    QWidget& window, std::function<int()> status = [] { return 0; });

} // namespace vex::ui
