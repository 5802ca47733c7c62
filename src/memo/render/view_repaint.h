#pragma once

#include <QRect>

#include <cstddef>
#include <cstdint>

#include "memo/render/memo_view.h"

class QWidget;

namespace nobr {

class TextBuffer;

// What of the viewport is drawn again after the caret, the selection or the
// view moved. A drag held beyond the edge moves the view a line at each
// step, up to once a turn of the event loop: drawing the whole view each
// time made it several times slower than Qt's box, which moves the pixels
// already drawn (QWidget::scroll) and draws only the strip they uncover and
// the lines whose selection changed. So does this; any change of the text,
// or a move that leaves nothing to reuse, draws it all.
class ViewRepaint {
public:
    explicit ViewRepaint(QWidget& viewport) : viewport_(viewport) {}

    // After any move of the caret or the selection, over `view` as it now
    // is; `whole` when something else drawn in the lines changed with it
    // (an input method's preedit).
    void marksChanged(const TextBuffer& text, const MemoView& view, int lineHeight, bool whole);
    // After the view moved from `before` to `after`. What was asked to be
    // drawn and is not yet moves with the pixels, as QWidget::scroll moves it.
    void viewMoved(const MemoView& before, const MemoView& after, int lineHeight);

private:
    // The rows lines [first, last] are drawn in, with room above and below
    // for what a tall character draws beyond its line.
    QRect rowsOf(std::size_t first, std::size_t last, const MemoView& view, int lineHeight) const;

    QWidget& viewport_;
    // The text and the marks as last drawn or asked to be.
    std::uint64_t revision_ = ~std::uint64_t{0};
    std::size_t anchor_ = 0, caret_ = 0;
    bool whole_ = true;
};

}  // namespace nobr
