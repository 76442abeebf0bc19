#include "ui/desktop.h"

#include "platform/platform.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace vex::ui {

namespace {

class SystemFileDialog final : public FileDialog {
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
        const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    }
};

class PlatformShell final : public ShellService {
public:
    bool open(const QString& fileOrUrl, const QStringList& arguments,
        const QString& workingDirectory) override
    {
        std::vector<std::string> args;
        args.reserve(static_cast<std::size_t>(arguments.size()));
        for (const QString& argument : arguments)
            args.push_back(argument.toStdString());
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
    bool print(QWidget* parent, const QTextDocument& document) override
    {
        QPrinter printer;
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        document.print(&printer);
        return printer.printerState() != QPrinter::Error;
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

void beep()
{
    QApplication::beep();
}

} // namespace vex::ui
