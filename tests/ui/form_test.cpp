#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QScreen>

#include <optional>
#include <string>

#include "fixed_memory.h"
#include "text/memory_budget.h"

#include "command/command_error.h"
#include "command/failure_display.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

using test::FormTest;

struct ControlCase {
    const char* name;
    QRect geometry;
    const char* caption;
};

TEST_F(FormTest, ShowsItsControlsWhereTheFormPutsThem) {
    const ControlCase controls[] = {
        {"Button1", {16, 312, 89, 25}, "讀入Html檔"}, {"Button4", {112, 312, 89, 25}, "貼上"},
        {"Button2", {208, 312, 89, 25}, "去掉換行"},   {"Button5", {304, 312, 89, 25}, "複製"},
        {"Button3", {400, 312, 89, 25}, "Html存檔"},   {"Memo1", {16, 16, 497, 289}, nullptr},
        {"Memo2", {16, 344, 497, 65}, nullptr},
    };
    for (const auto& control : controls) {
        auto* widget = form.findChild<QWidget*>(control.name);
        ASSERT_NE(widget, nullptr) << control.name;
        EXPECT_EQ(widget->geometry(), control.geometry) << control.name;
        if (control.caption) {
            EXPECT_EQ(qobject_cast<QAbstractButton*>(widget)->text(), QString::fromUtf8(control.caption));
        }
    }
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("去掉Httml換行(Quorvane討論區專用的工具程式)"));
}

TEST_F(FormTest, StartsCentredWithAnEmptyBoxAndTheHelpText) {
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    // Within the few pixels that a window frame moves it by.
    EXPECT_LE((form.geometry().center() - screenCentre).manhattanLength(), 8)
        << form.geometry().x() << "," << form.geometry().y() << " " << form.geometry().width() << "x"
        << form.geometry().height() << " on " << screenCentre.x() << "," << screenCentre.y();
    EXPECT_EQ(text(), "");
    const QStringList help = form.ui.Memo2->toPlainText().split('\n');
    ASSERT_EQ(help.size(), 4);
    EXPECT_TRUE(help[0].startsWith(QString::fromUtf8("在Quorvane討論區發表文章時")));
    EXPECT_TRUE(help[1].contains("<br>"));
    EXPECT_EQ(help[3], QString::fromUtf8("漂亮的HTML表格文章了!"));
    EXPECT_TRUE(form.ui.Memo2->isReadOnly());
}

TEST_F(FormTest, TabVisitsTheControlsInOrderAndNeverTheHelpPanel) {
    QWidget* const order[] = {form.ui.Button1, form.ui.Memo1,   form.ui.Button2, form.ui.Button3,
                              form.ui.Button4, form.ui.Button5, form.ui.Button1};
    form.ui.Button1->setFocus();
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "after " << i << " Tabs";
    }
    QTest::mouseClick(form.ui.Memo2->viewport(), Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), form.ui.Memo2);
}

TEST_F(FormTest, ResizingMovesNoControl) {
    const QRect memo = form.ui.Memo1->geometry();
    const QRect button = form.ui.Button3->geometry();
    form.resize(900, 700);
    QTest::qWait(20);
    EXPECT_EQ(form.ui.Memo1->geometry(), memo);
    EXPECT_EQ(form.ui.Button3->geometry(), button);
}

TEST_F(FormTest, TypedTextIsJoinedByTheJoinButton) {
    form.ui.Memo1->setFocus();
    QTest::keyClicks(form.ui.Memo1, "<tr>");
    QTest::keyClick(form.ui.Memo1, Qt::Key_Return);
    QTest::keyClicks(form.ui.Memo1, "  <td>a</td>");
    QTest::keyClick(form.ui.Memo1, Qt::Key_Return);
    QTest::keyClick(form.ui.Memo1, Qt::Key_Return);
    EXPECT_EQ(text(), "<tr>\r\n  <td>a</td>\r\n\r\n");
    click(form.ui.Button2);
    EXPECT_EQ(text(), "<tr>  <td>a</td>\r\n");
}

TEST_F(FormTest, ClosesWithoutAQuestion) {
    form.ui.Memo1->replaceWholeText("unsaved");
    const auto box = test::answeringMessageBox([&] { EXPECT_TRUE(form.close()); });
    EXPECT_FALSE(box.has_value());
    EXPECT_FALSE(form.isVisible());
}

// A screen reader says what the box is for when it gets the focus, and
// hears of no other focused thing inside it.
TEST_F(FormTest, TheBoxIsNamedAndNothingInsideItClaimsTheFocus) {
    form.ui.Memo1->setFocus();
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(form.ui.Memo1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), QString::fromUtf8("HTML 原始碼"));
    EXPECT_TRUE(box->state().focused);
    EXPECT_EQ(box->childCount(), 0);
    const QList<QWidget*> inside = form.ui.Memo1->findChildren<QWidget*>();
    ASSERT_FALSE(inside.isEmpty()) << "the box draws in a viewport of its own";
    for (QWidget* widget : inside) {
        QAccessibleInterface* part = QAccessible::queryAccessibleInterface(widget);
        if (part) {
            EXPECT_FALSE(part->state().focused) << widget->metaObject()->className();
        }
    }
}

// A screen reader hears of the window as an application's main window
// (AT-SPI's frame), named by its title, and of the help panel by its name.
TEST_F(FormTest, AScreenReaderHearsOfAMainWindowAndANamedHelpPanel) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), form.windowTitle());
    QAccessibleInterface* help = QAccessible::queryAccessibleInterface(form.ui.Memo2);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(QAccessible::Name), QString::fromUtf8("說明"));
    EXPECT_TRUE(help->state().readOnly);
}

struct PeriodCase {
    const char* message;
    const char* shown;
};

TEST(FailureText, AddsAPeriodUnlessTheLastCharacterSortsAtOrBeforeIt) {
    const PeriodCase cases[] = {
        {"Cannot open file /tmp/x.htm", "Cannot open file /tmp/x.htm."},
        {"Stream write error", "Stream write error."},
        {"Version 2", "Version 2."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"Path /tmp/", "Path /tmp/."},  // '/' sorts after '.'
        {"Ends in a dash -", "Ends in a dash -"},
        {"無法開啟", "無法開啟."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

// A failed command is shown in an error box; the window then goes on.
TEST_F(FormTest, AFailureIsShownInAnErrorBoxAndTheWindowGoesOn) {
    const QString missing = QDir::temp().absoluteFilePath("nobr-no-such-file.htm");
    const auto box = test::answeringMessageBox(
        [&] { test::answeringFileDialog([&] { click(form.ui.Button1); }, missing); });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, QApplication::applicationName());
    EXPECT_EQ(box->text, "Cannot open file " + missing + ".");
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_EQ(box->buttons, QMessageBox::Ok);

    form.ui.Memo1->replaceWholeText("a\r\nb");
    click(form.ui.Button2);
    EXPECT_EQ(text(), "ab\r\n");
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Two megabytes of lines, and room for one beside the margin: too little
// to join them.
std::string twoMegabytesOfLines() {
    std::string lines;
    while (lines.size() < 2 * kMiB) lines += "<td>a</td>\r\n";
    return lines;
}
constexpr std::size_t kTooLittleToJoin = kMemoryMargin + kMiB;

// A button's failure is shown where its click started the command and goes
// no further: Qt's handling of the click goes on to the click's other
// slots, and the box opens for a click made by code, with no event and so
// no application object's notify() in between.
TEST_F(FormTest, AButtonsFailureStaysInsideItsClick) {
    form.ui.Memo1->replaceWholeText(twoMegabytesOfLines());
    bool nextSlotRan = false;
    QObject::connect(form.ui.Button2, &QPushButton::clicked, &form, [&] { nextSlotRan = true; });
    std::optional<test::MessageBoxSeen> box;
    {
        const test::FixedMemory memory(kTooLittleToJoin);
        box = test::answeringMessageBox([&] { form.ui.Button2->click(); });
    }
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Text exceeds memo capacity.");
    EXPECT_EQ(box->window, &form);
    EXPECT_TRUE(nextSlotRan) << "the failure was thrown through the click's signal";
    EXPECT_EQ(text(), twoMegabytesOfLines());
}

// Wayland places a box only by the window it is a child of: every failure
// box is the main window's child, whichever window was active.
TEST_F(FormTest, EveryFailureBoxIsAChildOfTheWindow) {
    const QString missing = QDir::temp().absoluteFilePath("nobr-no-such-file.htm");
    const auto afterTheLoadDialog = test::answeringMessageBox(
        [&] { test::answeringFileDialog([&] { click(form.ui.Button1); }, missing); });
    ASSERT_TRUE(afterTheLoadDialog.has_value());
    EXPECT_EQ(afterTheLoadDialog->window, &form);

    QDialog otherWindow;
    const auto clickWhileAnotherIsActive = [&](QAbstractButton* button) {
        otherWindow.show();
        otherWindow.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&otherWindow));
        return test::answeringMessageBox([&] { click(button); });
    };
    form.ui.Memo1->replaceWholeText(twoMegabytesOfLines());
    {
        const test::FixedMemory memory(kTooLittleToJoin);
        const auto commandFailure = clickWhileAnotherIsActive(form.ui.Button2);
        ASSERT_TRUE(commandFailure.has_value());
        EXPECT_EQ(commandFailure->window, &form);
    }
    // A failure no command foresaw, which the application object catches
    // as the last backstop.
    QObject::connect(form.ui.Button5, &QPushButton::clicked, &form,
                     [] { throw CommandError(QStringLiteral("Stream write error")); });
    const auto unforeseen = clickWhileAnotherIsActive(form.ui.Button5);
    ASSERT_TRUE(unforeseen.has_value());
    EXPECT_EQ(unforeseen->window, &form);
}

// Memory that runs out where no command foresaw it reads as such too. (The
// commands' own cases are the memory failure tests'.)
TEST_F(FormTest, RunningOutOfMemoryIsShownAsSuch) {
    QObject::connect(form.ui.Button5, &QPushButton::clicked, &form, [] { throw std::bad_alloc(); });
    const auto box = test::answeringMessageBox([&] { click(form.ui.Button5); });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Out of memory.");
}

}  // namespace
}  // namespace nobr
