#include "memo/clipboard/incoming_text.h"

#include <algorithm>

#include "text/memo_capacity_error.h"

namespace nobr {
namespace {

// A Latin-1 byte of 0x80 or more is two bytes of UTF-8.
std::size_t latin1AsUtf8Size(std::string_view latin1) {
    return latin1.size() + std::size_t(std::count_if(latin1.begin(), latin1.end(), [](char c) { return c & 0x80; }));
}

void appendLatin1AsUtf8(std::string& out, std::string_view latin1) {
    for (const char c : latin1) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
}

void requireRoom(MemoryUse use, std::size_t bytes, std::size_t held) {
    if (bytes < kUncheckedBytes) return;
    if (!fitsInMemory(use, bytes, 0, held)) throw MemoCapacityError();
}

}  // namespace

void IncomingText::requireRoomFor(std::size_t bytes, std::size_t held) const { requireRoom(use_, bytes, held); }

void IncomingText::announce(std::size_t target, std::size_t bytes) {
    sentAs_ = target < sentAsByTarget_.size() ? sentAsByTarget_[target] : SentAs::Utf8;
    // Held at once, when the sender's word holds: no growing, no copy.
    requireRoomFor(bytes, bytes_.size());
    checkedUpTo_ = std::max(checkedUpTo_, bytes);
    bytes_.reserve(bytes_.size() + bytes);
}

void IncomingText::receive(std::string_view piece) {
    const std::size_t size = bytes_.size() + (sentAs_ == SentAs::Latin1 ? latin1AsUtf8Size(piece) : piece.size());
    // Past what was checked, checked again at each megabyte and before it
    // grows: the text as it now stands must still fit.
    if (size > checkedUpTo_ && (size >= checkedUpTo_ + kUncheckedBytes || size > bytes_.capacity())) {
        requireRoomFor(size, bytes_.size());
        checkedUpTo_ = size;
    }
    // It grows by a quarter at a time: while it moves, its old and new room
    // together hold no more than the peak a paste is allowed.
    if (size > bytes_.capacity()) bytes_.reserve(std::max(size, bytes_.capacity() + bytes_.capacity() / 4));
    if (sentAs_ == SentAs::Latin1) appendLatin1AsUtf8(bytes_, piece);
    else bytes_.append(piece);
}

ByteCodec::RoomCheck IncomingText::roomCheck() const {
    return [use = use_, held = bytes_.size()](std::size_t bytes) { requireRoom(use, bytes, held); };
}

}  // namespace nobr
