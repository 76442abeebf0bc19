/*
 * Exercises the test seams that stand in for the desktop. These cover message boxes answered from
 * a queue of expected answers, the built-in real box, and the failures raised by unexpected or
 * unused expectations. They also cover the recorded file dialog, shell, clipboard and printer
 * calls, PumpTick's throttling and event handling, the click and whenModal harness, and the
 * per-test root folder.
 */
#include "test_environment.h"
#include "ui/desktop.h"
#include "ui/messages.h"
#include "ui/pump.h"
#include "widgets.h"

#include <QDialog>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vex::ui::MessageAnswer;
using vex::ui::MessageButtons;
using vex::ui::MessageIcon;

namespace {

TEST(MessageSeam, TheTestAnswersAndSeesEveryBox)
{
    // Each expect() queues one answer, used in order by the next box. The optional text only needs
    // to be a part of the box's text, as "Voulez-vous" is of the question.
    vex::test::messages().expect(MessageAnswer::Yes, u"Voulez-vous"_s);
    vex::test::messages().expect(MessageAnswer::Ok);

    EXPECT_TRUE(vex::ui::confirm(u"Voulez-vous vraiment quitter ?"_s));
    vex::ui::warn(u"Attention"_s);

    // Every box is recorded with its icon, buttons and text: confirm() shows a Question with Yes
    // and No.
    const auto& shown = vex::test::messages().shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(shown[1].icon, MessageIcon::Warning);
    EXPECT_EQ(shown[1].text, u"Attention"_s);
}

// The built-in sink: a real box, in French whatever translations the system carries, whose
// buttons give their own answers.
TEST(MessageSeam, TheBuiltInBoxSpeaksFrenchAndAnswersWithTheButtonClicked)
{
    // With no sink installed, showMessage opens a real box that whenModal can reach.
    vex::ui::Messages::install(nullptr);
    struct Cas {
        MessageButtons buttons;
        QStringList captions;
        QString clicked;
        MessageAnswer answer;
    };
    const Cas cas[] = {
        { MessageButtons::YesNo, { u"&Oui"_s, u"&Non"_s }, u"&Non"_s, MessageAnswer::No },
        { MessageButtons::YesNoCancel, { u"&Oui"_s, u"&Non"_s, u"Annuler"_s }, u"&Oui"_s,
            MessageAnswer::Yes },
        { MessageButtons::OkCancel, { u"OK"_s, u"Annuler"_s }, u"Annuler"_s,
            MessageAnswer::Cancel },
        { MessageButtons::Ok, { u"OK"_s }, u"OK"_s, MessageAnswer::Ok },
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.clicked.toStdString());
        QStringList captions;
        // Armed before showMessage, which blocks in the box's event loop until a button is
        // clicked. The callback collects every caption, so the test sees the full set of buttons
        // and not only the one clicked.
        vex::test::whenModal([&](QWidget* box) {
            QAbstractButton* target = nullptr;
            for (auto* button : box->findChildren<QAbstractButton*>()) {
                captions << button->text();
                if (button->text() == c.clicked)
                    target = button;
            }
            ASSERT_NE(target, nullptr);
            target->click();
        });
        EXPECT_EQ(
            vex::ui::showMessage(MessageIcon::Question, u"Continuer ?"_s, c.buttons), c.answer);
        // Both lists are sorted, so the order the buttons are found in does not matter.
        captions.sort();
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(captions, expected);
    }
}

TEST(MessageSeam, AnUnexpectedOrMissingBoxFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(vex::ui::warn(u"Surprise"_s), "unexpected message box: Surprise");
    // An answer that no box ever used is reported by verifyAllConsumed().
    EXPECT_NONFATAL_FAILURE(
        {
            vex::test::messages().expect(MessageAnswer::Ok, u"jamais"_s);
            vex::test::messages().verifyAllConsumed();
        },
        "never shown");
    // A box whose text lacks the expected part fails even though an answer is queued.
    EXPECT_NONFATAL_FAILURE(
        {
            vex::test::messages().expect(MessageAnswer::Ok, u"autre texte"_s);
            vex::ui::inform(u"Bonjour"_s);
        },
        "does not contain");
}

TEST(DesktopSeams, UnexpectedUseFailsTheTest)
{
    // With nothing expected, each desktop service fails the test and names itself in the message.
    EXPECT_NONFATAL_FAILURE(vex::ui::Shell::get().open(u"notepad.exe"_s), "unexpected shell open");
    EXPECT_NONFATAL_FAILURE(vex::ui::Clipboard::get().setText(u"x"_s), "unexpected copy");
    QTextDocument document;
    EXPECT_NONFATAL_FAILURE(vex::ui::Printer::get().print(nullptr, document), "unexpected print");
}

TEST(DesktopSeams, RecordWhatTheProgramAsked)
{
    // The next open dialog returns this path without showing any window.
    vex::test::fileDialog().expect(u"/media/paquet.exe"_s);
    EXPECT_EQ(vex::ui::FileDialogs::get().openFileName(nullptr, u"Ouvrir"_s, {}, {}),
        u"/media/paquet.exe"_s);

    // After expect(), open() succeeds and the file or URL asked for is recorded.
    vex::test::shell().expect();
    EXPECT_TRUE(vex::ui::Shell::get().open(u"http://localhost/cgv.pdf"_s));
    ASSERT_EQ(vex::test::shell().calls().size(), 1u);
    EXPECT_EQ(vex::test::shell().calls()[0].fileOrUrl, u"http://localhost/cgv.pdf"_s);

    vex::test::clipboard().expect();
    vex::ui::Clipboard::get().setText(u"adresse"_s);
    EXPECT_EQ(vex::test::clipboard().text(), u"adresse"_s);

    // The printer records the plain text of each printed document.
    vex::test::printer().expect();
    QTextDocument procedure(u"Procédure de secours"_s);
    EXPECT_TRUE(vex::ui::Printer::get().print(nullptr, procedure));
    EXPECT_EQ(vex::test::printer().printed(), QStringList { u"Procédure de secours"_s });
}

TEST(PumpTick, CallsBackAtMostOncePerInterval)
{
    int ticks = 0;
    // The first call runs the callback at once. The 999 calls that follow fall within the hour, so
    // they do nothing.
    vex::ui::PumpTick slow([&] { ++ticks; }, std::chrono::hours(1));
    for (int i = 0; i < 1000; ++i)
        slow();
    EXPECT_EQ(ticks, 1);

    int everyCall = 0;
    // A zero interval lets every call through.
    vex::ui::PumpTick fast([&] { ++everyCall; }, std::chrono::milliseconds(0));
    for (int i = 0; i < 10; ++i)
        fast();
    EXPECT_EQ(everyCall, 10);
}

TEST(PumpTick, KeepsTimersRunning)
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    // Even with an empty callback a tick handles pending events, so the zero-delay timer fires.
    vex::ui::PumpTick tick({}, std::chrono::milliseconds(0));
    tick();
    EXPECT_TRUE(fired);
}

TEST(Harness, DrivesAModalDialogOpenedByAClick)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* open = new QPushButton(u"Ouvrir"_s);
    open->setObjectName(u"btOuvrir"_s);
    layout->addWidget(open);
    int result = -1;
    QObject::connect(open, &QPushButton::clicked, [&] {
        QDialog dialog(&window);
        auto* ok = new QPushButton(u"OK"_s, &dialog);
        ok->setObjectName(u"btOk"_s);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        result = dialog.exec();
    });
    window.show();

    // Armed first because the click enters dialog.exec() and does not return until the dialog
    // closes. The timer then clicks OK inside that loop, so exec() returns Accepted.
    vex::test::whenModal([](QWidget* dialog) { vex::test::click(dialog, u"btOk"_s); });
    vex::test::click(&window, u"btOuvrir"_s);
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST(Harness, EachTestHasItsOwnRoot)
{
    std::filesystem::path root = vex::test::root();
    // The root is published to the program through VEXCD_RACINE and comes with usr/local/lib and
    // Desktop already made.
    EXPECT_EQ(std::string(std::getenv("VEXCD_RACINE")), root.string());
    EXPECT_TRUE(std::filesystem::is_directory(root / "usr/local/lib"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "Desktop"));
}

} // namespace
