#pragma once

#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "memo/model/line_bounds.h"
#include "memo/render/line_directions.h"
#include "memo/render/drawn_slice.h"
#include "memo/render/memo_view.h"

class QPainter;

namespace nobr {

class ByteCodec;
class CharAdvances;
class LineGeometry;
class TextBuffer;
struct Preedit;

// What is drawn over the text besides it.
struct MemoMarks {
    std::size_t caret = 0;
    // The selection, drawn only when showSelection says so.
    std::size_t selectionStart = 0, selectionEnd = 0;
    bool showSelection = true;
    bool showCaret = false;
    // Where dragged text would go if dropped now, drawn as a caret of its own.
    std::optional<std::size_t> dropCaret;
    const Preedit* preedit = nullptr;
    QPalette::ColorGroup colours = QPalette::Active;
};

// Lays out and draws the viewport: lines one fixed height apart, each drawn
// as a bounded slice around what is visible of it, with the selection, the
// caret and an input method's preedit. It also answers where a place of the
// text is drawn and which place a point is at, through the very slices drawn
// when the place is in view, so that what a click finds is what it hits.
// A line whose own direction is right to left starts at its right end, as
// Qt's text boxes draw such a paragraph with word wrap off.
class MemoRenderer {
public:
    // Room between the frame and the text, as Qt's text boxes leave it.
    static constexpr double kMargin = 4;

    MemoRenderer(const TextBuffer& text, const ByteCodec& codec, CharAdvances& advances, LineGeometry& geometry);

    int lineHeight() const { return lineHeight_; }
    // Keeps what it knows of each line in step with a change of the text.
    void textChanged(std::size_t from, std::size_t removed, std::size_t inserted) {
        directions_.textChanged(from, removed, inserted);
    }
    // Whether `line` runs right to left, as it is drawn.
    bool isRightToLeft(const LineBounds& line) { return directions_.isRightToLeft(line); }
    // Lines wholly visible in a viewport this high (at least one).
    std::size_t linesShown(const MemoView& view) const;

    void paint(QPainter& painter, const QRect& exposed, const QPalette& palette, const MemoView& view,
               const MemoMarks& marks);

    // Where `offset` is drawn, in the viewport's coordinates: the
    // character's cell (a narrow one at a line's end).
    QRectF characterRect(std::size_t offset, const MemoView& view, const Preedit* preedit = nullptr);
    // Where the place `offset` is drawn across its line, in pixels from the
    // left of the text unscrolled.
    double xOf(std::size_t offset, const MemoView& view, const Preedit* preedit = nullptr);
    // The place of `line` nearest to such an x.
    std::size_t offsetAt(const LineBounds& line, double x, const MemoView& view);
    // The place nearest to `point` (viewport coordinates) in the line drawn
    // there: the first or last line beyond the lines shown.
    std::size_t offsetAt(QPointF point, const MemoView& view);
    // Whether `point` is over the text of a line rather than past its end,
    // beside it or below the last line.
    bool isOverText(QPointF point, const MemoView& view);
    // The line a viewport height `y` falls on, as a possibly negative row.
    std::ptrdiff_t rowAt(double y) const;

private:
    // Each drawn line is looked up once, where it is first needed, and its
    // bounds handed down to everything that draws or measures it.
    LineFlow flowOf(const LineBounds& line);
    // A slice of `line` covering at least [fromX, toX) of it, x from the
    // left of the text unscrolled.
    DrawnSlice sliceCovering(const LineBounds& line, double fromX, double toX, const Preedit* preedit);
    // The slice drawn of `line` in the view.
    DrawnSlice sliceInView(const LineBounds& line, const MemoView& view, const Preedit* preedit);
    // The slice drawn when it holds `offset`, a place of `line`, or one around it.
    DrawnSlice sliceHolding(const LineBounds& line, std::size_t offset, const MemoView& view,
                            const Preedit* preedit);
    // [from, to) of `line` widened to characters of the line's own direction
    // on either side, not far, so that a run of the other direction is
    // ordered whole as in the whole line.
    std::pair<std::size_t, std::size_t> widenToStrong(const LineBounds& line, std::size_t from, std::size_t to,
                                                      bool rightToLeft);
    void paintLine(QPainter& painter, const LineBounds& line, double top, const QPalette& palette,
                   const MemoView& view, const MemoMarks& marks);
    void paintCaret(QPainter& painter, double x, double top, const QColor& text);

    const TextBuffer& text_;
    const ByteCodec& codec_;
    CharAdvances& advances_;
    LineGeometry& geometry_;
    LineDirections directions_;
    int lineHeight_ = 0;
    std::string window_;
};

}  // namespace nobr
