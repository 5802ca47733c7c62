#pragma once

class QMenu;
class QWidget;

namespace nobr {

class TMemo;

// The text box's context menu: Undo, Redo, Cut, Copy, Paste, Delete and
// Select All, with the texts, icons and shortcuts of Qt's own text boxes, so
// that Qt's installed translations put it in the user's language. Each
// entry runs the box's own operation.
QMenu* createMemoContextMenu(TMemo& memo, QWidget* parent);

}  // namespace nobr
