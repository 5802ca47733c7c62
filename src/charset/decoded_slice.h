#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "charset/code_points.h"

namespace nobr {

// Bytes [from, to()) of a text decoded as ByteCodec::toText decodes them (CR
// and LF stay themselves), with where each UTF-16 unit's bytes begin:
// `byteOffset` has one entry per unit plus one for the end, each counted
// from `from`; the units of one character share its offset (a lead byte and
// second byte that make no character show as two stand-ins, both at the
// pair's offset). Meant for the few hundred bytes around the caret or what
// is drawn, not for a whole text. ByteCodec::decodeSlice makes it.
struct DecodedSlice {
    std::size_t from = 0;
    QString text;
    std::vector<std::uint32_t> byteOffset;

    std::size_t to() const { return from + byteOffset.back(); }
    qsizetype size() const { return text.size(); }
    // The first unit whose bytes begin at or after `offset` (an offset into
    // the text, held to [from, to()]): the number of units before it.
    qsizetype unitOf(std::size_t offset) const;
    // Where the bytes of unit `unit` begin in the text, the unit held to the slice.
    std::size_t offsetOf(qsizetype unit) const;
    CodePoint codePointAt(qsizetype unit) const { return nobr::codePointAt(text, unit); }
    CodePoint codePointBefore(qsizetype unit) const { return nobr::codePointBefore(text, unit); }
};

}  // namespace nobr
