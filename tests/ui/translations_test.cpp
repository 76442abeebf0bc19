// Qt's own dialogs speak French: a question of the real message box shows "Oui" and "Non".
#include "test_environment.h"
#include "ui/messages.h"
#include "ui/translations.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FrenchTranslations, AQuestionAnswersOuiOrNon)
{
    QTranslator* french = vex::ui::loadFrenchTranslations(*QCoreApplication::instance());
    ASSERT_NE(french, nullptr);
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            buttons << button->text().remove(u'&');
        box->button(QMessageBox::No)->click();
    });
    // The real message box, not the harness's scripted one.
    vex::ui::Messages::install(nullptr);
    const vex::MessageAnswer answer = vex::ui::Messages::get().show(
        { vex::MessageIcon::Question, u"Continuer ?"_s, vex::MessageButtons::YesNo, {} });
    vex::ui::Messages::install(&vex::test::currentSeams().messages);
    EXPECT_EQ(answer, vex::MessageAnswer::No);
    QCoreApplication::removeTranslator(french);
    delete french;
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({ u"Non"_s, u"Oui"_s }));
}
