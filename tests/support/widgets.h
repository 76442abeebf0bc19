// Driving windows in tests: find a control by its objectName, click it, answer a modal dialog.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace vex::test {

// The child of `root` named `name` (or `root` itself), of type W; fails the test when missing.
template <class W = QWidget> W* find(QObject* root, const QString& name)
{
    W* widget = root->objectName() == name ? qobject_cast<W*>(root) : nullptr;
    if (widget == nullptr)
        widget = root->findChild<W*>(name);
    if (widget == nullptr)
        ADD_FAILURE() << "no " << W::staticMetaObject.className() << " named "
                      << name.toStdString();
    return widget;
}

// Clicks the button `name` inside `root` as a user would (mouse press and release).
void click(QObject* root, const QString& name);

// Runs `action` on the next modal widget that opens (for example a wizard started by a
// click), from inside its event loop. Fails the test if none opens within `timeout`.
void whenModal(std::function<void(QWidget*)> action,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Handles events until `done` holds or `timeout` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Saves a picture of `widget` to `file` (PNG); works on the offscreen platform.
bool saveScreenshot(QWidget* widget, const QString& file);

// Every key a tab widget or its tab bar takes to turn a page.
inline std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> pageTurningKeys()
{
    return {
        { Qt::Key_Tab, Qt::ControlModifier },
        { Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier },
        { Qt::Key_PageDown, Qt::ControlModifier },
        { Qt::Key_PageUp, Qt::ControlModifier },
        { Qt::Key_Right, Qt::NoModifier },
        { Qt::Key_Left, Qt::NoModifier },
        { Qt::Key_Home, Qt::NoModifier },
        { Qt::Key_End, Qt::NoModifier },
    };
}

} // namespace vex::test
