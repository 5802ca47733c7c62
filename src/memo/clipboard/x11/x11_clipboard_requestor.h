#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace nobr {

// What takes a selection's bytes as they come from the X server. Either may
// throw (MemoCapacityError when the text would no longer fit): the transfer
// stops there, and the failure goes on to the caller.
class TransferReceiver {
public:
    virtual ~TransferReceiver() = default;
    // Before the first byte: which of the targets asked for is read (its
    // index), and the size the owner gives for the text, exact, or at least
    // this much when it sends the text in pieces (INCR).
    virtual void announce(std::size_t target, std::size_t bytes) = 0;
    // Each piece as it arrives, in order.
    virtual void receive(std::string_view piece) = 0;
};

// The selections the box reads text from: the clipboard, and the primary
// selection that the middle button pastes. A drop's is read by readX11Drop.
enum class X11Selection { Clipboard, Primary };

enum class X11Reading {
    Read,      // the bytes of the target went to the receiver, all of them
    NoText,    // no program owns the selection, or it lists none of the targets
    Failed,    // the owner did not give the target it listed: it went away,
               // refused, stopped half-way or did not answer in time
    ThroughQt  // not on X, or no connection of our own: read it through Qt
};

struct X11Result {
    X11Reading reading = X11Reading::ThroughQt;
    std::size_t target = 0;  // which of the targets asked for was read
};

// Reads `selection` from the X server on a connection of our own, in the
// first of `targets` (X target names, "UTF8_STRING", "text/html", …) that its
// owner lists, straight into `receiver`, large texts sent in pieces (INCR)
// included. Qt's own reader holds the whole text, then its UTF-16 copy,
// before anyone may look at its size, and gives an empty text for one it
// could not read; this one lets the receiver check the room before the
// bytes arrive and as they grow, and tells a failure from an empty text.
//
// An owner that neither answers nor gives a piece for as long as Qt waits
// (5 s) has failed, and so has one that goes away meanwhile; an owner that
// sends slowly but steadily is read to the end. The program's own clipboard
// and primary selection are not read here (ThroughQt): Qt has them at hand.
X11Result readX11Selection(X11Selection selection, std::span<const std::string_view> targets,
                           TransferReceiver& receiver);

// Reads the text of a drop from another program as readX11Selection reads
// the clipboard: the drop's selection (XdndSelection), asked for at `time`,
// the server time the drop's message carried, as XDND has the target ask
// (a source such as Qt's answers no other). A source that lists no targets
// (Qt's drags answer only for the types they announced) is asked in turn for
// each of `targets` that `offered` marks as perhaps among the types it
// announced with the drag, a refusal moving on to the next. ThroughQt when
// `time` is none (0).
X11Result readX11Drop(std::uint32_t time, std::span<const std::string_view> targets, std::span<const bool> offered,
                      TransferReceiver& receiver);

}  // namespace nobr
