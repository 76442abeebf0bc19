// The page control of a wizard-like window: a tab widget whose tabs are never shown and whose
// pages change by program only. The keys a tab widget takes to turn pages (Ctrl+Tab,
// Ctrl+Shift+Tab, Ctrl+PageDown, Ctrl+PageUp) go on as if it were not there.
#pragma once

#include <QTabWidget>

namespace vex::ui {

class PageControl final : public QTabWidget {
public:
    explicit PageControl(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vex::ui
