#pragma once

#include <QSize>

#include <cstddef>

namespace nobr {

// Which part of the text the viewport shows: lines from `topLine` down,
// scrolled `scrollX` pixels across. There are no scroll bars; the view
// follows the caret.
struct MemoView {
    std::size_t topLine = 0;
    double scrollX = 0;
    QSize size;  // the viewport's
};

}  // namespace nobr
