// What the tests of the download centre's window share: the version service answering, the
// window opened on a product folder, and packages that leave a mark when they run.
#pragma once

#include "platform/platform.h"
#include "vexinstall/ui/Principale.h"
#include "vexinstall_fixture.h"
#include "widgets.h"

#include <QByteArray>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QString>

#include <chrono>
#include <memory>
#include <string>

namespace vex::test {

inline constexpr const char* kVersionAnswer
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<reponse>"
      "<version>14.0.2</version><date>12/06/2023</date>"
      "<dateversion>15/06/2023</dateversion></reponse>";

class WindowTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        vendorServer().setVersionAnswer("*", kVersionAnswer);
        mark = QString::fromStdString((root() / "ran.txt").string());
    }

    // The window on the product folder `folder`; its one-second waits take a millisecond.
    static std::unique_ptr<vexinstall::TfmPrincipale> openOn(const QString& parameter,
        const QString& folder, const vexinstall::Settings& settings = serverSettings())
    {
        auto window = std::make_unique<vexinstall::TfmPrincipale>(
            parameter, folder, settings, platform::current());
        window->centre().seconde = std::chrono::milliseconds(1);
        return window;
    }
    // The same on a new product folder holding `descriptor`.
    static std::unique_ptr<vexinstall::TfmPrincipale> open(const QString& parameter,
        const vexinstall::Settings& settings = serverSettings(),
        const QByteArray& descriptor = "1;8;14.0;CHR;Chronalis;\r\n")
    {
        return openOn(parameter, productFolder(descriptor), settings);
    }

    // A package that leaves a mark when it runs; over 2048 bytes, so that the FTP server
    // counts it as published.
    std::string script() const
    {
        return "#!/bin/sh\necho ran >> '" + mark.toStdString() + "'\n" + std::string(3000, '#')
            + '\n';
    }
    bool ran() const { return QFileInfo::exists(mark); }

    static int page(vexinstall::TfmPrincipale& window)
    {
        return find<QStackedWidget>(&window, QStringLiteral("pgEtapes"))->currentIndex();
    }
    static QString text(QWidget* window, const QString& name)
    {
        return find<QLabel>(window, name)->text();
    }
    static bool visible(QWidget* window, const QString& name)
    {
        return find<QWidget>(window, name)->isVisibleTo(window);
    }

    QString mark;
};

} // namespace vex::test
