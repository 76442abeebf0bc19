#include "ui/messages.h"
#include "ui/program_window.h"
#include "widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The owner of the real box shown now, answered at once.
QWidget* ownerOfTheNextBox()
{
    vex::ui::Messages::install(nullptr);
    QPointer<QWidget> owner;
    vex::test::whenModal([&](QWidget* box) {
        owner = box->parentWidget();
        static_cast<QMessageBox*>(box)->done(QMessageBox::Ok);
    });
    vex::ui::inform(u"Message"_s);
    return owner;
}

// The wizard while it runs, the main window otherwise: never the window the system made
// active, which may belong to another program or be none at all.
TEST(ProgramWindow, OwnsTheBoxesWhateverWindowIsActive)
{
    QWidget main;
    vex::ui::ProgramWindow mainIsOurs(&main);
    main.show();
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_EQ(ownerOfTheNextBox(), &main);

    {
        QDialog wizard;
        vex::ui::ProgramWindow wizardIsOurs(&wizard);
        main.hide();
        wizard.show();
        other.activateWindow();
        EXPECT_EQ(ownerOfTheNextBox(), &wizard);
    }
    main.show();
    EXPECT_EQ(ownerOfTheNextBox(), &main);
}

TEST(ProgramWindow, TheProgramEndsWithItsStatusWhenTheWindowHasClosed)
{
    struct RefusingWindow : QWidget {
        bool refuse = true;
        void closeEvent(QCloseEvent* event) override { event->setAccepted(!refuse); }
    };
    vex::ui::endOnlyByDecision();
    RefusingWindow window;
    vex::ui::exitWhenClosed(window, [] { return 1602; });
    window.show();
    // A box closing while no window shows ends nothing; a refused close ends nothing.
    QTimer::singleShot(0, [&] {
        window.hide();
        vex::test::whenModal([](QWidget* box) { static_cast<QMessageBox*>(box)->done(0); });
        vex::ui::Messages::install(nullptr);
        vex::ui::inform(u"Message"_s);
        window.show();
        window.close();
        QTimer::singleShot(50, [&] {
            EXPECT_TRUE(window.isVisible());
            window.refuse = false;
            window.close();
        });
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 1602);
    QApplication::setQuitOnLastWindowClosed(true);
}

} // namespace
