/*
 * Checks the memo's right-click menu, which offers the same entries as Qt's text boxes, translated
 * through whatever translator is installed, plus the program's own HTML paste entry. The first
 * test checks the entries' labels and which are enabled; the second checks what each entry does to
 * the text and the clipboard. The fixture shows the memo active and opens the menu by sending a
 * context-menu event to the viewport. On teardown it closes any popup still open and removes the
 * translator.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include "memo/memo.h"
#include "ui/ui_test_support.h"

namespace nobr {
namespace {

// Stands for Qt's installed translations: it knows the source texts of Qt's
// own text boxes, in their context, and nothing else.
class QtTextsInChinese : public QTranslator {
public:
    // Nothing is loaded into it from a file, so it reports itself as holding translations.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // An empty result leaves Qt to show the source text, so only this context is translated.
        if (QByteArray(context) != "QWidgetTextControl") return {};
        static const QHash<QByteArray, QString> texts = {
            {"&Undo", QString::fromUtf8("復原(&U)")},     {"&Redo", QString::fromUtf8("重做(&R)")},
            {"Cu&t", QString::fromUtf8("剪下(&T)")},      {"&Copy", QString::fromUtf8("複製(&C)")},
            {"&Paste", QString::fromUtf8("貼上(&P)")},    {"Delete", QString::fromUtf8("刪除")},
            {"Select All", QString::fromUtf8("全選")},
        };
        return texts.value(source);
    }
};

class MemoContextMenu : public testing::Test {
protected:
    MemoContextMenu() { test::showActive(memo, QSize(300, 120)); }
    ~MemoContextMenu() override {
        // A menu left open would otherwise stay the active popup for the next test.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QApplication::removeTranslator(&chinese);
    }

    QMenu* openMenu() {
        const QPoint at = memo.viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, memo.viewport()->mapToGlobal(at));
        QApplication::sendEvent(memo.viewport(), &event);
        // Null when no menu opened, which the tests assert against.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // Builds the label Qt gives an entry with a standard shortcut: the text, a tab, then the
    // platform's own spelling of the key, e.g. "全選" followed by a tab and "Ctrl+A" where that is
    // Select All's key.
    static QString withShortcut(const QString& text, QKeySequence::StandardKey key) {
        return text + u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    }

    TMemo memo;
    QtTextsInChinese chinese;
};

TEST_F(MemoContextMenu, OffersQtsOwnEntriesInTheUsersLanguage) {
    QApplication::installTranslator(&chinese);
    memo.replaceWholeText("abc");
    // Selects "ab", bytes 0 to 2, so Cut, Copy and Delete have something to act on.
    memo.control().setCaret(0, 2);
    // Plain text only, so Paste is enabled while the HTML paste is not.
    QApplication::clipboard()->setText("x");
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    QList<bool> enabled;
    // Separators are skipped so that positions match the list below and the indices used in the
    // next test.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        texts << action->text();
        enabled << action->isEnabled();
    }
    const QStringList expected = {
        withShortcut(QString::fromUtf8("復原(&U)"), QKeySequence::Undo),
        withShortcut(QString::fromUtf8("重做(&R)"), QKeySequence::Redo),
        withShortcut(QString::fromUtf8("剪下(&T)"), QKeySequence::Cut),
        withShortcut(QString::fromUtf8("複製(&C)"), QKeySequence::Copy),
        withShortcut(QString::fromUtf8("貼上(&P)"), QKeySequence::Paste),
        QString::fromUtf8("貼上表格的 HTML(&H)"),  // the program's own, whatever Qt's language
        QString::fromUtf8("刪除"),
        withShortcut(QString::fromUtf8("全選"), QKeySequence::SelectAll),
    };
    EXPECT_EQ(texts, expected);
    // Nothing to undo or redo yet; a selection to cut, copy and delete; no
    // HTML on the clipboard.
    EXPECT_EQ(enabled, (QList<bool>{false, false, true, true, true, false, true, true}));
}

TEST_F(MemoContextMenu, EachEntryDoesWhatItSays) {
    memo.replaceWholeText("abc");
    memo.control().setCaret(0, 2);
    // Opens a fresh menu for each choice, since every edit changes which entries are enabled; the
    // index counts entries without separators, in the order listed above.
    const auto choose = [&](int index) {
        QMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        QList<QAction*> entries;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) entries << action;
        entries[index]->trigger();
        menu->close();
    };
    choose(2);  // Cut
    EXPECT_EQ(memo.wholeText(), "c");
    EXPECT_EQ(QApplication::clipboard()->text(), "ab");
    choose(0);  // Undo
    EXPECT_EQ(memo.wholeText(), "abc");
    choose(7);  // Select All
    EXPECT_EQ(memo.selectedText(), "abc");
    choose(6);  // Delete
    EXPECT_EQ(memo.wholeText(), "");
    // Delete does not touch the clipboard, so this pastes the "ab" that Cut put there.
    choose(4);  // Paste
    EXPECT_EQ(memo.wholeText(), "ab");
    // The HTML paste is the window's: the box only says it was chosen.
    auto* html = new QMimeData;
    html->setHtml(QStringLiteral("<b>x</b>"));
    QApplication::clipboard()->setMimeData(html);
    QSignalSpy chosen(&memo, &TMemo::htmlPasteChosen);
    choose(5);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(memo.wholeText(), "ab");
}

}  // namespace
}  // namespace nobr
