#pragma once

class QMenu;
class QWidget;

namespace nobr {

class MemoInterface;

// The text box's context menu: Undo, Redo, Cut, Copy, Paste, Delete and
// Select All, with the texts, icons and shortcuts of Qt's own text boxes, so
// that Qt's installed translations put it in the user's language. Each
// entry runs the box's own operation. After Paste, the program's own entry
// for pasting the clipboard's HTML (in Chinese, as all its texts), which
// the box hands to the window (MemoInterface::chooseHtmlPaste).
QMenu* createMemoContextMenu(MemoInterface& memo, QWidget* parent);

}  // namespace nobr
