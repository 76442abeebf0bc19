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
    // Where to save a new file; empty when the user cancels.
    virtual QString saveFileName(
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
    // False when the system has no default printer to print on.
    virtual bool hasDefaultPrinter() = 0;
    // Prints on the default printer under the document's title; false when printing fails.
    virtual bool print(QWidget* parent, const QTextDocument& document) = 0;
};
using Printer = Seam<PrinterService>;

// Writes `document` as a PDF file under its title, as a printer would lay it out; false when
// the file cannot be written.
bool printToPdf(const QTextDocument& document, const QString& file);

// The system's default beep.
void beep();

} // namespace vex::ui
