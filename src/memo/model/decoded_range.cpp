#include "memo/model/decoded_range.h"

#include <cstddef>

namespace nobr {
namespace {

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

}  // namespace nobr
