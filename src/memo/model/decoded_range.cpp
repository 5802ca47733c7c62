#include "memo/model/decoded_range.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "charset/byte_codec.h"
#include "text/characters.h"
#include "text/memory_budget.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// How much of a selection is decoded at once when it is copied.
constexpr std::size_t kCopyWindow = std::size_t{1} << 20;

// Moves each unit of `text` back over the LFs taken out, calling kept(to,
// from) for each one kept; returns how many are kept.
template <class Kept>
qsizetype joinCrLf(QString& text, Kept kept) {
    const qsizetype size = text.size();
    if (!text.contains(u'\r')) return size;  // each unit where it is
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    qsizetype w = 0;
    for (qsizetype i = 0; i < size; ++i, ++w) {
        kept(w, i);
        if (units[i] == u'\r' && i + 1 < size && units[i + 1] == u'\n') {
            units[w] = u'\n';
            ++i;
        } else {
            units[w] = units[i];
        }
    }
    text.truncate(w);
    return w;
}

}  // namespace

void makeScreenReaderText(DecodedSlice& slice) {
    const std::size_t kept = std::size_t(joinCrLf(slice.text, [&](qsizetype to, qsizetype from) {
        slice.byteOffset[std::size_t(to)] = slice.byteOffset[std::size_t(from)];
    }));
    slice.byteOffset[kept] = slice.byteOffset.back();
    slice.byteOffset.resize(kept + 1);
}

void makeScreenReaderText(QString& text) {
    joinCrLf(text, [](qsizetype, qsizetype) {});
}

QString clipboardText(const TextBuffer& buffer, const ByteCodec& codec, std::size_t from, std::size_t to) {
    buffer.requireRoomFor(to - from, MemoryUse::Copy);
    QString text;
    text.reserve(qsizetype(to - from));  // never more units than bytes
    std::string window;
    for (std::size_t at = from; at < to;) {
        std::size_t end = std::min(to, at + kCopyWindow);
        if (end < to) end = std::max(characterStart(buffer, end), nextCharacter(buffer, at));
        window.clear();
        buffer.appendBytes(at, end - at, window);
        text += codec.toText(window);
        at = end;
    }
    return text;
}

}  // namespace nobr
