#pragma once

class QMimeData;

namespace nobr {

class MemoInterface;

// The X11 primary selection: what the user selects in the box is offered to
// other programs, pasted there with the middle mouse button. On X the
// program's own owner serves the selected bytes, shared with the text, a
// window at a time (x11_clipboard_owner.h); elsewhere Qt's clipboard does,
// the text decoded only when a program asks for it. Either way selecting
// everything of a text of hundreds of megabytes costs nothing until then;
// once the text has changed, the offer is empty. Nothing where the system
// has no primary selection.
void offerPrimarySelection(MemoInterface& memo);

// What is offered: the box's selection as it is now, as plain text.
QMimeData* selectionOffer(MemoInterface& memo);

}  // namespace nobr
