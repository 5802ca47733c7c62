#include "memo/render/view_repaint.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "memo/render/renderer.h"
#include "text/text_buffer.h"

namespace nobr {

void ViewRepaint::marksChanged(const TextBuffer& text, const MemoView& view, int lineHeight, bool whole) {
    const bool sameText = text.revision() == revision_ && !whole_;
    const std::size_t anchor = std::exchange(anchor_, text.anchor());
    const std::size_t caret = std::exchange(caret_, text.caret());
    revision_ = text.revision();
    whole_ = whole;
    if (!sameText || whole) return viewport_.update();
    // With the anchor where it was, the selection changed only between the
    // old caret and the new one, else anywhere between the four ends; the
    // caret is drawn at one of them.
    const bool anchored = anchor == anchor_;
    const std::size_t from = anchored ? std::min(caret, caret_) : std::min({anchor, caret, anchor_, caret_});
    const std::size_t to = anchored ? std::max(caret, caret_) : std::max({anchor, caret, anchor_, caret_});
    viewport_.update(rowsOf(text.lineOf(from), text.lineOf(to), view, lineHeight));
}

void ViewRepaint::viewMoved(const MemoView& before, const MemoView& after, int lineHeight) {
    const QRect area = viewport_.rect();
    const int margin = int(MemoRenderer::kMargin);
    const double across = after.scrollX - before.scrollX;
    const std::ptrdiff_t down = std::ptrdiff_t(after.topLine) - std::ptrdiff_t(before.topLine);
    if (across == 0 && std::abs(down) * lineHeight < area.height() - margin) {
        // The lines move as they are drawn. The margin above them does not:
        // it is drawn again over what moved into it, and below it the lines
        // that come into view at the top (Qt draws only the strip nothing
        // moved into, which the margin shifts).
        const int dy = int(-down * lineHeight);
        viewport_.scroll(0, dy);
        viewport_.update(QRect(area.left(), area.top(), area.width(), margin + std::max(0, dy)));
    } else if (down == 0 && across == std::round(across) && std::abs(across) < area.width()) {
        // Drawn with no margin at the sides: everything moves.
        viewport_.scroll(int(-across), 0);
    } else {
        viewport_.update();
    }
}

QRect ViewRepaint::rowsOf(std::size_t first, std::size_t last, const MemoView& view, int lineHeight) const {
    const QRect area = viewport_.rect();
    const double margin = MemoRenderer::kMargin;
    const double top = margin + (double(first) - double(view.topLine)) * lineHeight;
    const double bottom = margin + (double(last) - double(view.topLine) + 1) * lineHeight;
    const double room = lineHeight / 2.0;
    const double from = std::max(double(area.top()), std::floor(top - room));
    const double to = std::min(double(area.bottom() + 1), std::ceil(bottom + room));
    if (to <= from) return {};
    return QRect(area.left(), int(from), area.width(), int(to - from));
}

}  // namespace nobr
