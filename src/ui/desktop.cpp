/*
 * Gives the built-in desktop services: each Seam<...>::builtIn specialization returns a
 * function-local static of its Qt- or platform-backed class, built on first call. Printing on the
 * default printer and writing a PDF share printDocument, which names the job after the document
 * title and reads success from the printer state. The shell converts Qt strings for
 * platform::current().open.
 */
#include "ui/desktop.h"

#include "platform/platform.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace vex::ui {

namespace {

bool printDocument(const QTextDocument& document, QPrinter& printer)
{
    printer.setDocName(document.metaInformation(QTextDocument::DocumentTitle));
    document.print(&printer);
    // QTextDocument::print returns nothing, so failure is read back from the printer's state
    // afterwards.
    return printer.printerState() != QPrinter::Error;
}

class SystemFileDialog final : public FileDialog {
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
        const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& folder,
        const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, folder, filter);
    }
};

class PlatformShell final : public ShellService {
public:
    bool open(const QString& fileOrUrl, const QStringList& arguments,
        const QString& workingDirectory) override
    {
        std::vector<std::string> args;
        // QStringList size is signed; the cast feeds reserve, so the loop below does not
        // reallocate.
        args.reserve(static_cast<std::size_t>(arguments.size()));
        for (const QString& argument : arguments)
            args.push_back(argument.toStdString());
        // Target and arguments go as std::string through toStdString, which encodes UTF-8, while
        // the working directory goes as UTF-16.
        return platform::current().open(
            fileOrUrl.toStdString(), args, workingDirectory.toStdU16String());
    }
};

class SystemClipboard final : public ClipboardService {
public:
    void setText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
};

class SystemPrinter final : public PrinterService {
public:
    bool hasDefaultPrinter() override { return !QPrinterInfo::defaultPrinter().isNull(); }
    bool print(QWidget*, const QTextDocument& document) override
    {
        const QPrinterInfo target = QPrinterInfo::defaultPrinter();
        // Returns false before any QPrinter is built when the system has no default printer, the
        // same test hasDefaultPrinter makes.
        if (target.isNull())
            return false;
        QPrinter printer(target, QPrinter::HighResolution);
        return printDocument(document, printer);
    }
};

} // namespace

template <> FileDialog& Seam<FileDialog>::builtIn()
{
    static SystemFileDialog dialog;
    return dialog;
}

template <> ShellService& Seam<ShellService>::builtIn()
{
    static PlatformShell shell;
    return shell;
}

template <> ClipboardService& Seam<ClipboardService>::builtIn()
{
    static SystemClipboard clipboard;
    return clipboard;
}

template <> PrinterService& Seam<PrinterService>::builtIn()
{
    static SystemPrinter printer;
    return printer;
}

bool printToPdf(const QTextDocument& document, const QString& file)
{
    // No printer target here: the PDF output format with a file name makes the same layout code
    // write the file instead.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return printDocument(document, printer);
}

void beep()
{
    QApplication::beep();
}

} // namespace vex::ui
