// Commands there is no memory for fail with the usual message and change
// nothing: not the text, the caret, the undo history, nor the names the
// dialogs offer. The memory there is comes from a source the test sets.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <new>
#include <ostream>
#include <optional>
#include <string>

#include "case_name.h"
#include "fixed_memory.h"
#include "ui/form_fixture.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// HTML of `size` bytes or a little more, in lines.
std::string html(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "<tr><td>\xE4\xB8\xAD</td></tr>\r\n";
    return text;
}

// All that a failed command must leave as it was.
struct BoxState {
    std::string text;
    std::size_t anchor, caret;
    bool canUndo, canRedo;
    std::string openName, saveName;
    QString clipboard;
    friend bool operator==(const BoxState&, const BoxState&) = default;
};

void PrintTo(const BoxState& state, std::ostream* out) {
    *out << state.text.size() << " bytes, selection " << state.anchor << "-" << state.caret << ", undo "
         << state.canUndo << ", redo " << state.canRedo << ", names " << state.openName << " " << state.saveName
         << ", clipboard " << state.clipboard.size() << " units";
}

class MemoryFailure : public test::FormTest {
public:
    MemoryFailure() {
        form.OpenDialog1.setFileName(folder.filePath("before.htm").toStdString());
        form.SaveDialog1.setFileName(folder.filePath("before.htm").toStdString());
        memo()->replaceWholeText(html(2 * kMiB));
        memo()->control().edit(5, 0, "x", EditKind::Typing);  // an edit to undo
        memo()->control().setCaret(10, 20);
    }

    TMemo* memo() { return form.ui.Memo1; }
    BoxState state() {
        return {memo()->wholeText(), memo()->buffer().anchor(), memo()->buffer().caret(), memo()->control().canUndo(),
                memo()->control().canRedo(), form.OpenDialog1.fileName(), form.SaveDialog1.fileName(),
                QApplication::clipboard()->text()};
    }
    void press(QAbstractButton* button) { click(button); }
    // The text box's own events show a failure from an event of its own,
    // once theirs is over: each of these lets it come.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(memo(), key, modifiers);
        QApplication::processEvents();
    }
    void chooseMenuEntry(const char* name) {
        const QPoint at = memo()->viewport()->rect().center();
        QContextMenuEvent opening(QContextMenuEvent::Mouse, at, memo()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo()->viewport(), &opening);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* entry = menu->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        menu->close();
        QApplication::processEvents();
    }
    void commitFromInputMethod(const std::string& text) {
        QInputMethodEvent committing;
        committing.setCommitString(QString::fromStdString(text));
        QApplication::sendEvent(memo(), &committing);
        QApplication::processEvents();
    }

protected:
    QTemporaryDir folder;
};

struct FailureCase {
    std::string name;
    // Run with the memory the machine has: makes what the command needs.
    std::function<void(MemoryFailure&, TForm1&, const QString& folder)> prepare;
    std::function<void(MemoryFailure&, TForm1&, const QString& folder)> command;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Memory that runs out at the first check, as an allocation that fails.
class NoMemoryLeft final : public MemorySource {
public:
    NoMemoryLeft() : before_(setMemorySource(this)) {}
    ~NoMemoryLeft() override { setMemorySource(before_); }
    std::optional<std::size_t> available() const override { throw std::bad_alloc(); }

private:
    const MemorySource* before_;
};

class FailedCommands : public MemoryFailure, public testing::WithParamInterface<FailureCase> {
protected:
    // Runs the command with `Memory` set, and checks that it showed
    // `message` and changed nothing.
    template <class Memory, class... Size>
    void failsWith(const QString& message, Size... size) {
        const QString where = folder.path();
        GetParam().prepare(*this, form, where);
        const BoxState before = state();
        std::optional<test::MessageBoxSeen> box;
        {
            const Memory memory(size...);
            box = test::answeringMessageBox([&] { GetParam().command(*this, form, where); });
        }
        ASSERT_TRUE(box.has_value()) << "no message";
        EXPECT_EQ(box->text, message);
        EXPECT_EQ(box->icon, QMessageBox::Critical);
        EXPECT_EQ(state(), before);

        // The history is the one from before, not merely as long.
        if (before.canUndo) {
            const std::string text = memo()->wholeText();
            memo()->control().undo();
            EXPECT_NE(memo()->wholeText(), text) << "the undo step was lost";
            memo()->control().redo();
            EXPECT_EQ(memo()->wholeText(), text);
        }
    }
};

// Room for a megabyte beside the margin: less than any command needs for a
// text of two.
TEST_P(FailedCommands, BeyondCapacityShowTheMessageAndChangeNothing) {
    failsWith<test::FixedMemory>("Text exceeds memo capacity.", kMemoryMargin + kMiB);
}

TEST_P(FailedCommands, OutOfMemoryShowTheMessageAndChangeNothing) { failsWith<NoMemoryLeft>("Out of memory."); }

void nothing(MemoryFailure&, TForm1&, const QString&) {}

INSTANTIATE_TEST_SUITE_P(
    MemoryFailure, FailedCommands,
    testing::Values(
        FailureCase{"Paste",
                    [](MemoryFailure&, TForm1&, const QString&) {
                        QApplication::clipboard()->setText(QString::fromStdString(html(3 * kMiB)));
                    },
                    [](MemoryFailure& test, TForm1& form, const QString&) { test.press(form.ui.Button4); }},
        FailureCase{"PasteKey",
                    [](MemoryFailure&, TForm1&, const QString&) {
                        QApplication::clipboard()->setText(QString::fromStdString(html(3 * kMiB)));
                    },
                    [](MemoryFailure& test, TForm1&, const QString&) { test.key(Qt::Key_V, Qt::ControlModifier); }},
        FailureCase{"PasteEntry",
                    [](MemoryFailure&, TForm1&, const QString&) {
                        QApplication::clipboard()->setText(QString::fromStdString(html(3 * kMiB)));
                    },
                    [](MemoryFailure& test, TForm1&, const QString&) { test.chooseMenuEntry("edit-paste"); }},
        FailureCase{"InputMethod", nothing,
                    [](MemoryFailure& test, TForm1&, const QString&) {
                        test.commitFromInputMethod(html(3 * kMiB));
                    }},
        // The HTML entry of the text box's menu, which hands the paste to
        // the window through a queued signal.
        FailureCase{"PasteHtml",
                    [](MemoryFailure&, TForm1&, const QString&) {
                        auto* table = new QMimeData;
                        table->setHtml(QString::fromStdString(html(3 * kMiB)));
                        table->setText(QStringLiteral("a\tb"));
                        QApplication::clipboard()->setMimeData(table);
                    },
                    [](MemoryFailure& test, TForm1&, const QString&) {
                        emit test.memo()->htmlPasteChosen();
                        QApplication::processEvents();
                    }},
        FailureCase{"Load",
                    [](MemoryFailure&, TForm1&, const QString& folder) {
                        std::ofstream((folder + "/large.htm").toStdString(), std::ios::binary) << html(3 * kMiB);
                    },
                    [](MemoryFailure& test, TForm1& form, const QString& folder) {
                        test::answeringFileDialog([&] { test.press(form.ui.Button1); }, folder + "/large.htm");
                    }},
        FailureCase{"Join", nothing,
                    [](MemoryFailure& test, TForm1& form, const QString&) { test.press(form.ui.Button2); }},
        FailureCase{"Copy", nothing,
                    [](MemoryFailure& test, TForm1& form, const QString&) { test.press(form.ui.Button5); }},
        FailureCase{"CopyKey",
                    [](MemoryFailure& test, TForm1&, const QString&) {
                        test.memo()->control().setCaret(0, test.memo()->byteCount());
                    },
                    [](MemoryFailure& test, TForm1&, const QString&) { test.key(Qt::Key_C, Qt::ControlModifier); }},
        FailureCase{"CutKey",
                    [](MemoryFailure& test, TForm1&, const QString&) {
                        test.memo()->control().setCaret(0, test.memo()->byteCount());
                    },
                    [](MemoryFailure& test, TForm1&, const QString&) { test.key(Qt::Key_X, Qt::ControlModifier); }},
        // The undo puts back two megabytes that were cut.
        FailureCase{"Undo",
                    [](MemoryFailure& test, TForm1&, const QString&) {
                        test.memo()->control().setCaret(10, test.memo()->byteCount() - 10);
                        test.memo()->control().deleteSelection();
                    },
                    [](MemoryFailure& test, TForm1&, const QString&) { test.key(Qt::Key_Z, Qt::ControlModifier); }},
        // The redo puts back two megabytes typed in that were undone.
        FailureCase{"Redo",
                    [](MemoryFailure& test, TForm1&, const QString&) {
                        test.memo()->control().edit(0, 0, html(2 * kMiB), EditKind::Typing);
                        test.memo()->control().undo();
                    },
                    [](MemoryFailure& test, TForm1&, const QString&) {
                        test.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                    }}),
    caseName<FailureCase>);

}  // namespace
}  // namespace nobr
