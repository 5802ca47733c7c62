// A click on the wrong button must never cost the text typed by hand: each
// command that changes the text is one step of the undo history, as typing
// is. Ctrl+Z brings back the text and the selection from before it;
// Ctrl+Shift+Z and Ctrl+Y make it again.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <fstream>
#include <functional>
#include <string>

#include "case_name.h"
#include "fixed_memory.h"
#include "text/memo_capacity_error.h"
#include "text/memory_budget.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr std::size_t kMiB = std::size_t{1} << 20;

// What the user typed, two lines, and the selection made in it with
// Shift+Left twice: "i>" selected backwards from the end.
const std::string kTyped = "<b>x</b>\r\n<i>y</i>";
constexpr std::size_t kTypedAnchor = 18, kTypedCaret = 16;

// The window with a file to load and a clipboard that offers both the plain
// text and the HTML of a copied table, each joined differently.
class CommandUndo : public test::FormTest {
public:
    CommandUndo() {
        std::ofstream(page.toStdString(), std::ios::binary) << "<tr>\n<td>file</td>\n</tr>\n";
        auto* offered = new QMimeData;
        offered->setText(QStringLiteral("<p>plain</p>\n<p>text</p>\n"));
        offered->setHtml(QStringLiteral("<p>html</p>\n<p>too</p>"));
        QApplication::clipboard()->setMimeData(offered);
    }

    TMemo* memo() { return form.ui.Memo1; }
    void key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(memo(), pressed, modifiers);
    }
    void typeAndSelect() {
        memo()->setFocus();
        QTest::keyClicks(memo(), "<b>x</b>");
        key(Qt::Key_Return);
        QTest::keyClicks(memo(), "<i>y</i>");
        key(Qt::Key_Left, Shift);
        key(Qt::Key_Left, Shift);
    }
    std::size_t anchor() { return memo()->buffer().anchor(); }
    std::size_t caret() { return memo()->buffer().caret(); }

    // The entry of the text box's menu, chosen as a click on it does: the
    // menu closes, then the window pastes.
    void chooseHtmlPaste() {
        const QPoint at = memo()->viewport()->rect().center();
        QContextMenuEvent opening(QContextMenuEvent::Mouse, at, memo()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo()->viewport(), &opening);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* entry = menu->findChild<QAction*>(QStringLiteral("edit-paste-html"));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        menu->close();
        QCoreApplication::processEvents();
    }
    // A file dropped from a file manager, loaded once the drop is over.
    void dropPage() {
        QWidget* target = memo()->viewport();
        const QPointF at(target->rect().center());
        QMimeData dragged;
        dragged.setUrls({QUrl::fromLocalFile(page)});
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    const QString page = folder.filePath("page.htm");
};

struct CommandCase {
    const char* name;
    std::function<void(CommandUndo&, TForm1&)> command;  // as the user runs it
    std::string result;
};

class EachCommand : public CommandUndo, public testing::WithParamInterface<CommandCase> {};

TEST_P(EachCommand, IsOneStepOfUndoAndRedo) {
    typeAndSelect();
    ASSERT_EQ(text(), kTyped);
    ASSERT_EQ(anchor(), kTypedAnchor);
    ASSERT_EQ(caret(), kTypedCaret);

    GetParam().command(*this, form);
    const std::string result = GetParam().result;
    ASSERT_EQ(text(), result);
    ASSERT_EQ(caret(), result.size());
    // The dialogs offer the names the command left them, whatever undo and
    // redo do.
    const std::string openAfter = form.OpenDialog1.fileName(), saveAfter = form.SaveDialog1.fileName();

    memo()->setFocus();
    key(Qt::Key_Z, Ctrl);
    EXPECT_EQ(text(), kTyped) << "Ctrl+Z did not bring back the typed text";
    EXPECT_EQ(anchor(), kTypedAnchor);
    EXPECT_EQ(caret(), kTypedCaret);
    key(Qt::Key_Z, Ctrl | Shift);
    EXPECT_EQ(text(), result) << "Ctrl+Shift+Z did not make the command's change again";
    EXPECT_EQ(anchor(), result.size());
    EXPECT_EQ(caret(), result.size());
    key(Qt::Key_Z, Ctrl);
    EXPECT_EQ(text(), kTyped);
    key(Qt::Key_Y, Ctrl);
    EXPECT_EQ(text(), result) << "Ctrl+Y did not make the command's change again";

    // The typing before is steps of its own, still there behind the command.
    key(Qt::Key_Z, Ctrl);
    key(Qt::Key_Z, Ctrl);
    EXPECT_NE(text(), kTyped);
    EXPECT_EQ(form.OpenDialog1.fileName(), openAfter);
    EXPECT_EQ(form.SaveDialog1.fileName(), saveAfter);
}

INSTANTIATE_TEST_SUITE_P(
    CommandUndo, EachCommand,
    testing::Values(
        CommandCase{"Paste", [](CommandUndo&, TForm1& form) { QTest::mouseClick(form.ui.Button4, Qt::LeftButton); },
                    "<p>plain</p><p>text</p>\r\n"},
        CommandCase{"Load",
                    [](CommandUndo& test, TForm1& form) {
                        const auto dialog = test::answeringFileDialog(
                            [&] { QTest::mouseClick(form.ui.Button1, Qt::LeftButton); }, test.page);
                        ASSERT_TRUE(dialog.has_value());
                    },
                    "<tr><td>file</td></tr>\r\n"},
        CommandCase{"Join", [](CommandUndo&, TForm1& form) { QTest::mouseClick(form.ui.Button2, Qt::LeftButton); },
                    "<b>x</b><i>y</i>\r\n"},
        CommandCase{"HtmlPaste", [](CommandUndo& test, TForm1&) { test.chooseHtmlPaste(); },
                    "<p>html</p><p>too</p>\r\n"},
        CommandCase{"DroppedFile", [](CommandUndo& test, TForm1&) { test.dropPage(); },
                    "<tr><td>file</td></tr>\r\n"},
        CommandCase{"FileNamedOnTheCommandLine",
                    [](CommandUndo& test, TForm1& form) { form.openFile(test.page.toStdString()); },
                    "<tr><td>file</td></tr>\r\n"}),
    caseName<CommandCase>);

// Commands one after another are steps one after another; one that leaves
// the text as it was is none, so that Ctrl+Z never seems to do nothing.
TEST_F(CommandUndo, CommandsInARowUndoOneAtATime) {
    typeAndSelect();
    QTest::mouseClick(form.ui.Button4, Qt::LeftButton);
    form.openFile(page.toStdString());
    memo()->control().setCaret(2, 2);
    QTest::mouseClick(form.ui.Button2, Qt::LeftButton);  // already joined
    EXPECT_EQ(caret(), text().size()) << "the join that changed nothing left the caret";
    QTest::mouseClick(form.ui.Button4, Qt::LeftButton);
    QTest::mouseClick(form.ui.Button4, Qt::LeftButton);  // the same again
    memo()->setFocus();
    key(Qt::Key_Z, Ctrl);
    EXPECT_EQ(text(), "<tr><td>file</td></tr>\r\n");
    key(Qt::Key_Z, Ctrl);
    EXPECT_EQ(text(), "<p>plain</p><p>text</p>\r\n");
    key(Qt::Key_Z, Ctrl);
    EXPECT_EQ(text(), kTyped);
    key(Qt::Key_Z, Ctrl | Shift);
    key(Qt::Key_Z, Ctrl | Shift);
    EXPECT_EQ(text(), "<tr><td>file</td></tr>\r\n");
    key(Qt::Key_Z, Ctrl | Shift);
    EXPECT_EQ(text(), "<p>plain</p><p>text</p>\r\n");
    EXPECT_FALSE(memo()->control().canRedo());
}

// A command on an empty box is undone to the empty box.
TEST_F(CommandUndo, ACommandOnAnEmptyBoxUndoesToIt) {
    QTest::mouseClick(form.ui.Button4, Qt::LeftButton);
    memo()->setFocus();
    key(Qt::Key_Z, Ctrl);
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(memo()->control().canUndo());
    key(Qt::Key_Y, Ctrl);
    EXPECT_EQ(text(), "<p>plain</p><p>text</p>\r\n");
}

// Replacing all of a large text with one key, or with Ctrl+V of a short
// text, is undone and redone, with no memory to spare for a copy of it: the
// replaced text is kept as the box held it.
class ReplaceAll : public CommandUndo, public testing::WithParamInterface<const char*> {};

TEST_P(ReplaceAll, OfA64MiBTextIsUndoneAndRedone) {
    std::string large;
    while (large.size() < 64 * kMiB) large += "<tr><td>\xE4\xB8\xAD</td></tr>\r\n";
    QApplication::clipboard()->setText(QString::fromStdString(large));
    memo()->setFocus();
    key(Qt::Key_V, Ctrl);
    ASSERT_TRUE(text() == large);
    QApplication::clipboard()->setText(QStringLiteral("short"));

    const test::FixedMemory little(kMemoryMargin + kMiB);
    key(Qt::Key_A, Ctrl);
    const std::string replacedBy = GetParam();
    if (replacedBy == "q") QTest::keyClicks(memo(), "q");
    else key(Qt::Key_V, Ctrl);
    ASSERT_EQ(text(), replacedBy);

    key(Qt::Key_Z, Ctrl);
    EXPECT_EQ(memo()->byteCount(), large.size()) << "the replaced text did not come back";
    EXPECT_TRUE(text() == large);
    // As in Qt's text boxes: the caret after the text, nothing selected.
    EXPECT_EQ(anchor(), large.size());
    EXPECT_EQ(caret(), large.size());
    key(Qt::Key_Z, Ctrl | Shift);
    EXPECT_EQ(text(), replacedBy);
    key(Qt::Key_Z, Ctrl);
    EXPECT_EQ(memo()->byteCount(), large.size());
    key(Qt::Key_Z, Ctrl);
    EXPECT_EQ(text(), "") << "the paste of the large text is a step of its own";
}

INSTANTIATE_TEST_SUITE_P(CommandUndo, ReplaceAll, testing::Values("q", "short"),
                         [](const testing::TestParamInfo<const char*>& replacedBy) {
                             return std::string(replacedBy.param) == "q" ? "TypingAKey" : "CtrlVOfAShortText";
                         });

// The undo history is memory a command may have rather than fail for: a
// load that fits only once the text kept for undo is let go goes ahead, and
// keeps its own step; one that would not fit even so leaves the history as
// it was. The limit counts what the program holds, as a cgroup's does.
struct LetGoCase {
    const char* name;
    std::size_t third;  // the size of the file loaded last
    bool loads;
};

class HistoryLetGo : public CommandUndo, public testing::WithParamInterface<LetGoCase> {};

TEST_P(HistoryLetGo, ForALoadThatFitsOnlyWithoutIt) {
    const auto file = [&](const char* name, char letter, std::size_t size) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        std::ofstream(path.toStdString(), std::ios::binary) << std::string(size, letter);
        return path.toStdString();
    };
    const std::string first = file("first.htm", 'a', 8 * kMiB);
    const std::string second = file("second.htm", 'b', 8 * kMiB);
    const std::string third = file("third.htm", 'c', GetParam().third);
    const auto joined = [](char letter, std::size_t size) { return std::string(size, letter) + "\r\n"; };

    // Room for the peak of a load of 8 MiB beside two texts of 8 MiB, and of
    // 16 MiB beside one, not two; 20 MiB fits beside none.
    bool refused = false;
    {
        const test::LimitedMemory limit(kMemoryMargin + 48 * kMiB);
        form.openFile(first);
        form.openFile(second);  // the first kept for undo
        ASSERT_TRUE(memo()->control().canUndo());
        try {
            form.openFile(third);
        } catch (const MemoCapacityError&) {
            refused = true;
        }
    }
    EXPECT_EQ(refused, !GetParam().loads);
    memo()->setFocus();
    if (GetParam().loads) {
        EXPECT_TRUE(text() == joined('c', GetParam().third));
        key(Qt::Key_Z, Ctrl);
        EXPECT_TRUE(text() == joined('b', 8 * kMiB)) << "the load's own step was not kept";
        EXPECT_FALSE(memo()->control().canUndo()) << "the text kept for undo was not let go";
    } else {
        EXPECT_TRUE(text() == joined('b', 8 * kMiB));
        key(Qt::Key_Z, Ctrl);
        EXPECT_TRUE(text() == joined('a', 8 * kMiB)) << "the history was let go for a load that failed";
    }
}

INSTANTIATE_TEST_SUITE_P(CommandUndo, HistoryLetGo,
                         testing::Values(LetGoCase{"LoadsOnceTheKeptTextIsLetGo", 16 * kMiB, true},
                                         LetGoCase{"RefusedEvenSoKeepsIt", 20 * kMiB, false}),
                         caseName<LetGoCase>);

}  // namespace
}  // namespace nobr
