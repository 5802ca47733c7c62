#pragma once

#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <cstddef>
#include <optional>

#include "ui/memo_line_slice.h"

class QPainter;

namespace nobr {

class ByteCodec;
class CharAdvances;
class LineGeometry;
class TextBuffer;

// Which part of the text the viewport shows: lines from `topPiece` down,
// scrolled `scrollX` pixels across. There are no scroll bars; the view
// follows the caret.
struct MemoView {
    std::size_t topPiece = 0;
    double scrollX = 0;
    QSize size;  // the viewport's
};

// What is drawn over the text besides it.
struct MemoMarks {
    std::size_t anchor = 0, caret = 0;
    bool showSelection = true;
    bool showCaret = false;
    const Preedit* preedit = nullptr;
    QPalette::ColorGroup colours = QPalette::Active;
};

// Lays out and draws the viewport: lines one fixed height apart, each drawn
// as a bounded slice around what is visible of it, with the selection, the
// caret and an input method's preedit. It also answers where a place of the
// text is drawn and which place a point is at, through the same slices.
class MemoRenderer {
public:
    // Room between the frame and the text, as Qt's text boxes leave it.
    static constexpr double kMargin = 4;

    MemoRenderer(const TextBuffer& text, const ByteCodec& codec, CharAdvances& advances, LineGeometry& geometry);

    int lineHeight() const { return lineHeight_; }
    // Lines wholly visible in a viewport this high (at least one).
    std::size_t linesShown(const MemoView& view) const;

    void paint(QPainter& painter, const QRect& exposed, const QPalette& palette, const MemoView& view,
               const MemoMarks& marks);

    // Where `offset` is drawn, in the viewport's coordinates: the
    // character's cell (a narrow one at a line's end).
    QRectF characterRect(std::size_t offset, const MemoView& view, const Preedit* preedit = nullptr);
    // The place nearest to `point` (viewport coordinates) in the line drawn
    // there: the first or last line beyond the lines shown.
    std::size_t offsetAt(QPointF point, const MemoView& view);
    // The line a viewport height `y` falls on, as a possibly negative row.
    std::ptrdiff_t rowAt(double y) const;

private:
    // A slice of `piece` covering at least [fromX, toX) of it.
    LineSlice sliceCovering(std::size_t piece, double fromX, double toX, const Preedit* preedit);
    void paintLine(QPainter& painter, std::size_t piece, double top, const QPalette& palette, const MemoView& view,
                   const MemoMarks& marks);

    const TextBuffer& text_;
    const ByteCodec& codec_;
    CharAdvances& advances_;
    LineGeometry& geometry_;
    int lineHeight_ = 0;
};

}  // namespace nobr
