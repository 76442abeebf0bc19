// Pages 1 (full package) and 2 (update): one page type, two instances with their own names.
#pragma once

#include "vexinstall/ftp_download.h"

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vex::ui {
class ClickableLabel;
}

namespace vex::vexinstall {

class DownloadPage : public QWidget, public PageProgress {
    Q_OBJECT
public:
    // The names that differ between the two pages.
    struct Names {
        QString page, title, titleCaption, heading, button, bar, suffix, picture, invitation;
        QString notice; // the update page's extra line
    };
    static Names fullPackage();
    static Names update();

    explicit DownloadPage(const Names& names, QWidget* parent = nullptr);

    // Empties the warning panel and the progress label.
    void reset();
    void showVersion(const QString& version, const QString& date);
    // The warning panel with `message`, with or without the way to the manual procedure.
    void showWarning(const QString& message, bool invitation);

    // PageProgress: 64-bit counts on a bar that holds int, scaled down when needed.
    void maximum(std::int64_t maximum) override;
    void position(std::int64_t position) override;
    void texte(const QString& text) override;

    QLabel* title = nullptr;
    QLabel* version = nullptr;
    QLabel* date = nullptr;
    QPushButton* downloadButton = nullptr;
    QProgressBar* bar = nullptr;
    ui::ClickableLabel* progressLabel = nullptr;
    QLabel* picture = nullptr;
    QFrame* warningPanel = nullptr;
    QLabel* detail = nullptr;
    QLabel* invitationLabel = nullptr;
    QPushButton* continueButton = nullptr;

private:
    int scale_ = 0; // bits dropped from the counts
};

} // namespace vex::vexinstall
