// The usage of a program started with "/?" or a wrong option, on a desktop: on the standard
// output when the program has one (then nothing waits for a person), in a message box when it
// has none, never in a box for an unattended run. Under an Xvfb display of its own.
#include "quiet_fixture.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace vex::test {
namespace {

// Every top-level window mapped on a display from the watch's start: a window shown for a moment
// by a process that then ends is counted too, where a look after its end finds nothing.
class MapWatch {
public:
    explicit MapWatch(const QString& display)
        : connection_(xcb_connect(display.toLocal8Bit().constData(), nullptr), xcb_disconnect)
    {
        error_ = xcb_connection_has_error(connection_.get());
        if (error_ != 0)
            return;
        const xcb_window_t root
            = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Checked: the server has taken the mask before any program of the test starts.
        std::free(xcb_request_check(connection_.get(),
            xcb_change_window_attributes_checked(
                connection_.get(), root, XCB_CW_EVENT_MASK, &mask)));
        ready_ = true;
    }

    bool ready() const { return ready_; }
    int error() const { return error_; }

    // The maps seen so far; every map the server made before the call is counted.
    int maps()
    {
        std::free(xcb_get_input_focus_reply(
            connection_.get(), xcb_get_input_focus(connection_.get()), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                ++maps_;
            std::free(event);
        }
        return maps_;
    }

private:
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_;
    bool ready_ = false;
    int error_ = 0;
    int maps_ = 0;
};

// Bare Xvfb, and Xvfb with a window manager (openbox).
class UsageOnADesktop : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The server picks a free display and tells its number.
        xvfb_.start(u"Xvfb"_s,
            { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s, u"-nolisten"_s,
                u"tcp"_s });
        if (!xvfb_.waitForStarted(10000))
            GTEST_SKIP() << "Xvfb cannot start here";
        QByteArray number;
        while (!number.contains('\n') && xvfb_.waitForReadyRead(10000))
            number += xvfb_.readAllStandardOutput();
        ASSERT_FALSE(number.trimmed().isEmpty());
        display_ = u':' + QString::fromLatin1(number.trimmed());
        if (GetParam())
            startWindowManager();
    }

    void startWindowManager()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display_);
        manager_.setProcessEnvironment(env);
        manager_.start(u"openbox"_s, {});
        ASSERT_TRUE(manager_.waitForStarted(10000)) << "openbox cannot start";
        // Ready once it names itself on the root window.
        QProcess xprop;
        xprop.setProcessEnvironment(env);
        for (int attempt = 0; attempt < 50; ++attempt) {
            xprop.start(u"xprop"_s, { u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s });
            xprop.waitForFinished(5000);
            if (xprop.readAllStandardOutput().contains("window id"))
                return;
            QThread::msleep(200);
        }
        FAIL() << "openbox did not start";
    }
    void TearDown() override
    {
        manager_.terminate();
        manager_.waitForFinished(5000);
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }

    // `client` with `arguments`; `closedOutput`: started without a standard output, as from
    // the desktop.
    void start(QProcess& process, const QStringList& arguments, bool closedOutput)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display_);
        env.remove(u"QT_QPA_PLATFORM"_s);
        env.insert(u"VEXCD_RACINE"_s, q(root()));
        env.insert(u"LSAN_OPTIONS"_s,
            u"suppressions="_s + QString::fromUtf8(kSourceDir) + u"/tests/lsan.supp"_s);
        process.setProcessEnvironment(env);
        const QString client = program("client");
        if (closedOutput)
            process.start(u"/bin/sh"_s,
                QStringList { u"-c"_s, u"exec \"$0\" \"$@\" >&-"_s, client } + arguments);
        else
            process.start(client, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // The visible windows titled `title`, as xdotool finds them.
    QStringList windows(const QString& title, int waitMs)
    {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display_);
        search.setProcessEnvironment(env);
        QStringList found;
        for (int waited = 0; found.isEmpty() && waited <= waitMs; waited += 200) {
            search.start(u"xdotool"_s,
                { u"search"_s, u"--onlyvisible"_s, u"--name"_s, u'^' + title + u'$' });
            search.waitForFinished(5000);
            found = QString::fromUtf8(search.readAllStandardOutput())
                        .split(u'\n', Qt::SkipEmptyParts);
            if (found.isEmpty())
                QThread::msleep(200);
        }
        return found;
    }

    void press(const QString& window, const QString& key)
    {
        QProcess xdotool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display_);
        xdotool.setProcessEnvironment(env);
        xdotool.start(u"xdotool"_s, { u"windowfocus"_s, u"--sync"_s, window, u"key"_s, key });
        xdotool.waitForFinished(10000);
    }

    QProcess xvfb_;
    QProcess manager_;
    QString display_;
    const QString title_ = u"Installation du poste client"_s;
};

TEST_P(UsageOnADesktop, WithAStandardOutputNothingWaits)
{
    // One watch for the test: its connection also keeps a bare server from resetting between
    // two programs.
    MapWatch watch(display_);
    ASSERT_TRUE(watch.ready()) << "xcb error " << watch.error() << " on " << display_.toStdString();
    for (const QStringList& arguments :
        { QStringList { u"/?"_s }, QStringList { u"/quiet"_s, u"/inconnue"_s } }) {
        const int before = watch.maps();
        QProcess process;
        start(process, arguments, false);
        ASSERT_TRUE(process.waitForFinished(30000)) << arguments.join(u' ').toStdString();
        EXPECT_EQ(process.exitCode(), processStatus(status::BadCommandLine));
        EXPECT_TRUE(process.readAllStandardOutput().contains("Utilisation : client"));
        EXPECT_EQ(watch.maps(), before)
            << "a window was shown: " << arguments.join(u' ').toStdString();
    }
}

TEST_P(UsageOnADesktop, WithoutOneABoxTellsIt)
{
    MapWatch watch(display_);
    ASSERT_TRUE(watch.ready()) << "xcb error " << watch.error() << " on " << display_.toStdString();
    QProcess process;
    start(process, { u"-?"_s }, true);
    const QStringList boxes = windows(title_, 30000);
    ASSERT_EQ(boxes.size(), 1) << "no usage box";
    EXPECT_GE(watch.maps(), 1) << "the watch misses the maps it is there to see";
    EXPECT_FALSE(process.waitForFinished(500)) << "the box did not wait for its reader";
    press(boxes.first(), u"Return"_s);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), processStatus(status::BadCommandLine))
        << process.readAllStandardError().toStdString();
}

TEST_P(UsageOnADesktop, AnUnattendedRunNeverShowsIt)
{
    // "/quiet=…" is refused, and is unattended all the same.
    const std::pair<QStringList, const char*> lines[] = {
        { { u"/quiet"_s, u"/?"_s }, "usage demandé" },
        { { u"/quiet=oui"_s }, "« /quiet » ne prend pas de valeur" },
    };
    for (const auto& [arguments, logged] : lines) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        MapWatch watch(display_);
        ASSERT_TRUE(watch.ready())
            << "xcb error " << watch.error() << " on " << display_.toStdString();
        const fs::path log = root() / "client.log";
        fs::remove(log);
        QProcess process;
        start(process, arguments + QStringList { u"/log="_s + q(log) }, true);
        ASSERT_TRUE(process.waitForFinished(30000)) << "an unattended run waited";
        EXPECT_EQ(process.exitCode(), processStatus(status::BadCommandLine));
        EXPECT_EQ(watch.maps(), 0) << "an unattended run showed a window";
        EXPECT_NE(readText(log).find(logged), std::string::npos) << readText(log);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, UsageOnADesktop, ::testing::Values(false, true),
    [](const auto& param) { return std::string(param.param ? "Openbox" : "BareXvfb"); });

} // namespace
} // namespace vex::test
