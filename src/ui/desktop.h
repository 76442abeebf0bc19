// The other desktop services a window uses, each behind a seam: the open-file dialog, the
// shell (open a program, document or URL), the clipboard, the printer; and the beep.
#pragma once

#include "ui/seam.h"

#include <QString>
#include <QStringList>

class QWidget;
class QTextDocument;

namespace vex::ui {

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Empty when the user cancels.
    virtual QString openFileName(
        QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
        = 0;
};
using FileDialogs = Seam<FileDialog>;

class ShellService {
public:
    virtual ~ShellService() = default;
    // Shell "open" without waiting: false when nothing could be started.
    virtual bool open(const QString& fileOrUrl, const QStringList& arguments = {},
        const QString& workingDirectory = {})
        = 0;
};
using Shell = Seam<ShellService>;

class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    virtual void setText(const QString& text) = 0;
};
using Clipboard = Seam<ClipboardService>;

class PrinterService {
public:
    virtual ~PrinterService() = default;
    // Asks for a printer and prints; false when the user cancels or printing fails.
    virtual bool print(QWidget* parent, const QTextDocument& document) = 0;
};
using Printer = Seam<PrinterService>;

// The system's default beep.
void beep();

} // namespace vex::ui
