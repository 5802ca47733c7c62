#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "charset/byte_codec.h"
#include "memo/clipboard/x11/x11_clipboard_requestor.h"
#include "text/memory_budget.h"

namespace nobr {

// How the bytes of a text from another program are written: UTF-8 (the
// UTF8_STRING and text/plain targets, the HTML as it came), or Latin-1 (the
// STRING target), made UTF-8 as each piece arrives.
enum class SentAs { Utf8, Latin1 };

// A text that comes into the box from another program, taken as it arrives,
// and the room for what the box then does with it (`use`: a paste, an edit)
// checked at every step before memory is taken in proportion to it: for the
// size the sender announces, before the first byte; again as the pieces
// arrive and grow it; and for each copy the box's bytes are made in. A check
// counts what the text already holds once: the room there is now, and the
// bytes that arrived, hold the whole peak. Each check that fails throws
// MemoCapacityError, which stops the transfer.
class IncomingText final : public TransferReceiver {
public:
    // `sentAs`: how each target that may be read is written; UTF-8 where
    // it says nothing.
    explicit IncomingText(MemoryUse use, std::span<const SentAs> sentAs = {}) : use_(use), sentAsByTarget_(sentAs) {}

    void announce(std::size_t target, std::size_t bytes) override;
    void receive(std::string_view piece) override;

    // What arrived, as UTF-8 (or as it came, for HTML), for the box's bytes
    // to be made from; roomCheck() checks each copy they are made in.
    std::string& bytes() { return bytes_; }
    ByteCodec::RoomCheck roomCheck() const;
    // Throws MemoCapacityError unless `use` of a text of `bytes` fits, with
    // `held` bytes of it already in memory.
    void requireRoomFor(std::size_t bytes, std::size_t held) const;

private:
    MemoryUse use_;
    std::span<const SentAs> sentAsByTarget_;
    SentAs sentAs_ = SentAs::Utf8;
    std::string bytes_;
    std::size_t checkedUpTo_ = 0;  // the size the last check allowed
};

}  // namespace nobr
