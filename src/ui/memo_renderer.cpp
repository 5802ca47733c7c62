#include "ui/memo_renderer.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "text/characters.h"
#include "text/text_buffer.h"
#include "ui/memo_char_advances.h"
#include "ui/memo_line_geometry.h"

namespace nobr {
namespace {

// How much of a line is drawn beyond the viewport on either side, for
// glyphs that reach past their advance, and the most bytes a drawn slice
// holds (a line of zero-width characters is cut there).
constexpr double kSlack = 24;
constexpr std::size_t kMostSliceBytes = 4096;

// The height Qt's text layout gives a line of this font, as in Qt's own
// text boxes.
int lineHeightOf(const QFont& font) {
    QTextLayout layout(QStringLiteral("M"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return std::max(1, int(std::ceil(line.height())));
}

}  // namespace

MemoRenderer::MemoRenderer(const TextBuffer& text, const ByteCodec& codec, CharAdvances& advances,
                           LineGeometry& geometry)
    : text_(text), codec_(codec), advances_(advances), geometry_(geometry), lineHeight_(lineHeightOf(advances.font())) {}

std::size_t MemoRenderer::linesShown(const MemoView& view) const {
    return std::size_t(std::max(1, int((view.size.height() - kMargin) / lineHeight_)));
}

std::ptrdiff_t MemoRenderer::rowAt(double y) const {
    return std::ptrdiff_t(std::floor((y - kMargin) / lineHeight_));
}

LineSlice MemoRenderer::sliceCovering(std::size_t piece, double fromX, double toX, const Preedit* preedit) {
    const LineGeometry::Boundary start = geometry_.boundaryAtOrBefore(piece, std::max(0.0, fromX));
    const std::size_t end = text_.pieceEnd(piece);
    std::size_t to = geometry_.boundaryAtOrBefore(piece, std::max(0.0, toX)).offset;
    if (to < end) to = nextCharacter(text_, to);  // the one that reaches past toX
    if (to - start.offset > kMostSliceBytes) to = characterStart(text_, start.offset + kMostSliceBytes);
    if (preedit && text_.pieceOf(preedit->offset) != piece) preedit = nullptr;
    return LineSlice(text_, codec_, advances_, start.offset, to, start.x, preedit);
}

void MemoRenderer::paint(QPainter& painter, const QRect& exposed, const QPalette& palette, const MemoView& view,
                         const MemoMarks& marks) {
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, rowAt(exposed.top()));
    const std::ptrdiff_t last = rowAt(exposed.bottom());
    for (std::ptrdiff_t row = first; row <= last; ++row) {
        const std::size_t piece = view.topPiece + std::size_t(row);
        if (piece >= text_.pieceCount()) break;
        paintLine(painter, piece, kMargin + double(row) * lineHeight_, palette, view, marks);
    }
}

void MemoRenderer::paintLine(QPainter& painter, std::size_t piece, double top, const QPalette& palette,
                             const MemoView& view, const MemoMarks& marks) {
    const LineSlice slice = sliceCovering(piece, view.scrollX - kMargin - kSlack,
                                          view.scrollX + view.size.width() + kSlack, marks.preedit);
    // The line's x = 0 lies far to the left when the view is scrolled along
    // a long line; the slice's own positions are added to it in doubles, so
    // what is drawn has small coordinates.
    const QPointF origin(kMargin - view.scrollX, top);
    LineSlice::Colours colours{palette.color(marks.colours, QPalette::Text),
                               palette.color(marks.colours, QPalette::Highlight),
                               palette.color(marks.colours, QPalette::HighlightedText)};
    const std::size_t selectionFrom = std::min(marks.anchor, marks.caret);
    const std::size_t selectionTo = marks.showSelection ? std::max(marks.anchor, marks.caret) : selectionFrom;
    slice.draw(painter, origin, selectionFrom, selectionTo, colours);

    // A selected line break shows as a space's width of selection after the line.
    const std::size_t end = text_.pieceEnd(piece);
    if (slice.to() == end && end < text_.byteCount() && selectionFrom <= end && end < selectionTo) {
        const double space = advances_.metrics().horizontalAdvance(QLatin1Char(' '));
        painter.fillRect(QRectF(origin.x() + slice.endX(), top, space, lineHeight_), colours.highlight);
    }

    if (!marks.showCaret || text_.pieceOf(marks.caret) != piece) return;
    if (marks.caret < slice.from() || marks.caret > slice.to()) return;
    const double x = slice.preeditCursorX().value_or(slice.xOf(marks.caret));
    const QRectF caret(std::floor(origin.x() + x), top, 1, lineHeight_);
    // The caret inverts what is under it, as in Qt's own text boxes.
    painter.save();
    if (painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(caret, Qt::white);
    } else {
        painter.fillRect(caret, colours.text);
    }
    painter.restore();
}

QRectF MemoRenderer::characterRect(std::size_t offset, const MemoView& view, const Preedit* preedit) {
    offset = std::min(offset, text_.byteCount());
    const std::size_t piece = text_.pieceOf(offset);
    const double top = kMargin + (double(piece) - double(view.topPiece)) * lineHeight_;
    const double around = geometry_.xOf(characterStart(text_, offset));
    const LineSlice slice = sliceCovering(piece, around - kSlack, around + kSlack, preedit);
    const double x = slice.preeditCursorX().value_or(slice.xOf(offset));
    const std::size_t end = text_.pieceEnd(piece);
    const double next = offset < end ? slice.xOf(nextCharacter(text_, offset)) : x;
    return QRectF(kMargin + x - view.scrollX, top, std::max(1.0, next - x), lineHeight_);
}

std::size_t MemoRenderer::offsetAt(QPointF point, const MemoView& view) {
    const std::ptrdiff_t row = rowAt(point.y());
    const std::ptrdiff_t lastPiece = std::ptrdiff_t(text_.pieceCount()) - 1;
    const std::size_t piece = std::size_t(std::clamp<std::ptrdiff_t>(std::ptrdiff_t(view.topPiece) + row, 0, lastPiece));
    const double x = point.x() - kMargin + view.scrollX;
    const LineSlice slice = sliceCovering(piece, x - kSlack, x + kSlack, nullptr);
    return slice.offsetAt(x);
}

}  // namespace nobr
