/*
 * Converts between text byte offsets and UTF-16 unit indexes of a slice by binary search or direct
 * lookup in its byteOffset table.
 */
#include "charset/decoded_slice.h"

#include <algorithm>

namespace nobr {

qsizetype DecodedSlice::unitOf(std::size_t offset) const {
    const auto units = byteOffset.end() - 1;  // the end entry is no unit
    const std::size_t local = std::min<std::size_t>(std::max(offset, from) - from, byteOffset.back());
    // With byteOffset {0,2,3}, offset from+1 gives unit 1; an offset at to() gives size().
    return std::lower_bound(byteOffset.begin(), units, std::uint32_t(local)) - byteOffset.begin();
}

std::size_t DecodedSlice::offsetOf(qsizetype unit) const {
    return from + byteOffset[std::size_t(std::clamp<qsizetype>(unit, 0, text.size()))];
}

}  // namespace nobr
