#pragma once

#include <memory>
#include <string>

#include "memo/clipboard/x11/x11_clipboard_requestor.h"
#include "text/code_page.h"
#include "text/memory_budget.h"
#include "text/text_buffer.h"

namespace nobr {

// What copy put on the clipboard: the selected bytes as the text box held
// them, in its code page, shared with the text box's store rather than
// copied (TextBuffer::sharedBytes). Never changed, so that the thread that
// serves it reads it without a lock.
struct ClipboardText {
    TextBuffer::SharedBytes bytes;
    CodePage page;
};

// The program's own owner of the X clipboard and of the primary selection,
// on a connection and a thread
// of its own. Qt's converts the whole text for each reader before it sends
// a byte; this one answers straight from the copied bytes: UTF-8 text as it
// is, another charset and Latin-1 converted a window at a time, one piece
// at a time for all readers, so that serving never holds more than one
// window of converted text (under a MiB), however many read at once and
// however large the text. Answers TARGETS, TIMESTAMP, MULTIPLE,
// UTF8_STRING, text/plain;charset=utf-8, text/plain and TEXT (UTF-8), and
// STRING (Latin-1, with a '?' for each UTF-16 unit it cannot hold, as Qt
// writes it); a large answer goes in pieces (INCR). A reader that goes
// away, or stops taking pieces for 5 seconds, is let go.
class X11ClipboardOwner {
public:
    // The program's one owner, started at first use; none where it cannot
    // run (not on X, no connection of its own): Qt's clipboard then.
    static X11ClipboardOwner* instance();

    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    // Offers `text` as `selection`, once the server says it is ours, taken
    // at the time of the last key or button (the copy's own); false when it
    // could not be taken.
    bool own(X11Selection selection, std::shared_ptr<const ClipboardText> text);
    // The text offered as `selection` let go, the selection kept: its
    // readers get an empty text from now on.
    void empty(X11Selection selection);
    // Whether `selection` is still ours: another program takes it by
    // offering something of its own.
    bool owns(X11Selection selection) const;

    // The clipboard outlives the program where a clipboard manager runs:
    // asked to save it (SAVE_TARGETS, as Qt asks), the manager reads the
    // text from us before we go. Waits until it says it has it, at most
    // 5 seconds; nothing when the clipboard is not ours or no manager runs.
    void handOver();

    class Server;

private:
    explicit X11ClipboardOwner(std::unique_ptr<Server> server);
    std::unique_ptr<Server> server_;
};

// What the copy command's capacity check counts: on X, what serving the
// text costs (MemoryUse::Serve); elsewhere what Qt's clipboard does.
MemoryUse copyMemoryUse();

// The copy command on X: the room checked for what serving costs, the
// selection's bytes shared and offered as the clipboard. False, changing
// nothing, where the program's own owner cannot run or could not take the
// clipboard: Qt's clipboard is used then. Throws MemoCapacityError when the
// copy does not fit.
bool copyToOwnClipboard(const TextBuffer& buffer);

// The box's selection offered as the primary selection on X, its bytes
// shared as a copy's are. False, changing nothing, where the program's own
// owner cannot run or could not take it: Qt's clipboard is used then.
bool offerOwnPrimary(const TextBuffer& buffer);
// Once the text has changed: the primary selection gives an empty text, as
// Qt's does, and holds none of the text's bytes.
void emptyOwnPrimary();

}  // namespace nobr
