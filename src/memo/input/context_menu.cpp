#include "memo/input/context_menu.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>

#include <optional>

#include "command/command_failure.h"
#include "memo/memo_interface.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// The entry's text as Qt's text boxes show it: their translation context and
// source text, and the shortcut after a tab unless the desktop hides them.
QString entryText(const char* text, std::optional<QKeySequence::StandardKey> key = std::nullopt) {
    QString shown = QCoreApplication::translate("QWidgetTextControl", text);
    if (key && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        shown += u'\t' + QKeySequence(*key).toString(QKeySequence::NativeText);
    return shown;
}

template <class Action>
void addEntry(QMenu* menu, MemoInterface& memo, const QString& text, const char* name, bool enabled, Action action) {
    QAction* entry = menu->addAction(text, memo.widget(), [&memo, action] {
        runCommandInEvent(memo.widget(), [&] { action(memo); });
    });
    // Named, and with the icon of the desktop's theme, as in Qt's text boxes.
    const QString objectName = QString::fromLatin1(name);
    entry->setObjectName(objectName);
    entry->setIcon(QIcon::fromTheme(objectName.startsWith(u"edit-") ? objectName : QStringLiteral("edit-") + objectName));
    entry->setEnabled(enabled);
}

}  // namespace

QMenu* createMemoContextMenu(MemoInterface& memo, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const bool selected = memo.buffer().hasSelection();
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    addEntry(menu, memo, entryText("&Undo", QKeySequence::Undo), "edit-undo", memo.canUndo(),
             [](MemoInterface& m) { m.undo(); });
    addEntry(menu, memo, entryText("&Redo", QKeySequence::Redo), "edit-redo", memo.canRedo(),
             [](MemoInterface& m) { m.redo(); });
    menu->addSeparator();
    addEntry(menu, memo, entryText("Cu&t", QKeySequence::Cut), "edit-cut", selected, [](MemoInterface& m) { m.cut(); });
    addEntry(menu, memo, entryText("&Copy", QKeySequence::Copy), "edit-copy", selected,
             [](MemoInterface& m) { m.copy(); });
    addEntry(menu, memo, entryText("&Paste", QKeySequence::Paste), "edit-paste", clipboard && clipboard->hasText(),
             [](MemoInterface& m) { m.paste(); });
    // A spreadsheet's or a web page's table as its HTML, not as the
    // tab-separated text that the paste command takes. The window does it,
    // as a command of its own once the menu is closed.
    addEntry(menu, memo, QString::fromUtf8("貼上表格的 HTML(&H)"), "edit-paste-html", clipboard && clipboard->hasHtml(),
             [](MemoInterface& m) { m.chooseHtmlPaste(); });
    addEntry(menu, memo, entryText("Delete"), "edit-delete", selected, [](MemoInterface& m) { m.deleteSelection(); });
    menu->addSeparator();
    addEntry(menu, memo, entryText("Select All", QKeySequence::SelectAll), "select-all",
             memo.buffer().byteCount() > 0, [](MemoInterface& m) { m.selectAll(); });
    return menu;
}

}  // namespace nobr
