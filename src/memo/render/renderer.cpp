#include "memo/render/renderer.h"

#include <QChar>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "charset/byte_codec.h"
#include "charset/code_points.h"
#include "memo/model/char_advances.h"
#include "memo/model/line_geometry.h"
#include "memo/model/preedit.h"
#include "text/characters.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// How much of a line is drawn beyond the viewport on either side, for
// glyphs that reach past their advance, and the most bytes a drawn slice
// holds (a line of zero-width characters is cut there).
constexpr double kSlack = 24;
constexpr std::size_t kMostSliceBytes = 4096;
// How far a slice reaches beyond that for a character of the line's own
// direction, to take a whole run of the other direction in.
constexpr std::size_t kBidiReach = 2048;

bool isStrong(char32_t c, bool rightToLeft) {
    const QChar::Direction direction = QChar::direction(c);
    return rightToLeft ? direction == QChar::DirR || direction == QChar::DirAL : direction == QChar::DirL;
}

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
    : text_(text),
      codec_(codec),
      advances_(advances),
      geometry_(geometry),
      directions_(text, codec),
      lineHeight_(lineHeightOf(advances.font())) {}

std::size_t MemoRenderer::linesShown(const MemoView& view) const {
    return std::size_t(std::max(1, int((view.size.height() - kMargin) / lineHeight_)));
}

std::ptrdiff_t MemoRenderer::rowAt(double y) const {
    return std::ptrdiff_t(std::floor((y - kMargin) / lineHeight_));
}

LineFlow MemoRenderer::flowOf(const LineBounds& line) {
    LineFlow flow;
    flow.rightToLeft = directions_.isRightToLeft(line);
    if (flow.rightToLeft) flow.width = geometry_.width(line);
    return flow;
}

DrawnSlice MemoRenderer::sliceCovering(const LineBounds& line, double fromX, double toX, const Preedit* preedit) {
    const LineFlow flow = flowOf(line);
    if (flow.rightToLeft) {
        // From the line's start, which is at its right end.
        std::tie(fromX, toX) = std::pair(flow.width - toX, flow.width - fromX);
    }
    const std::size_t first = geometry_.boundaryAtOrBefore(line, std::max(0.0, fromX)).offset;
    std::size_t to = geometry_.boundaryAtOrBefore(line, std::max(0.0, toX)).offset;
    if (to < line.end) to = nextCharacter(text_, to);  // the one that reaches past toX
    if (to - first > kMostSliceBytes) to = characterStart(text_, first + kMostSliceBytes);
    const auto [from, widenedTo] = widenToStrong(line, first, to, flow.rightToLeft);
    // Only a preedit on this line is drawn in its slice.
    if (preedit && (preedit->offset < line.start || preedit->offset > line.end)) preedit = nullptr;
    return DrawnSlice(text_, codec_, advances_, from, widenedTo, geometry_.xOf(line, from), preedit, flow);
}

std::pair<std::size_t, std::size_t> MemoRenderer::widenToStrong(const LineBounds& line, std::size_t from,
                                                                std::size_t to, bool rightToLeft) {
    const std::size_t start = line.start, end = line.end;
    // Back to the last character of the line's direction before `from`.
    if (from > start) {
        const std::size_t reach = from - start > kBidiReach ? characterStart(text_, from - kBidiReach) : start;
        window_.clear();
        text_.appendBytes(reach, from - reach, window_);
        const DecodedSlice decoded = codec_.decodeSlice(window_, reach);
        std::optional<std::size_t> found;
        for (qsizetype i = decoded.size() - 1; i >= 0 && !found; --i) {
            const CodePoint c = decoded.codePointBefore(i + 1);
            i -= c.units - 1;
            if (isStrong(c.value, rightToLeft)) found = decoded.offsetOf(i);
        }
        if (found) from = *found;
        else if (reach == start) from = start;
    }
    // On to the first one after `to`.
    if (to < end) {
        std::size_t limit = std::min(end, to + kBidiReach);
        if (limit < end) limit = characterStart(text_, limit);
        window_.clear();
        text_.appendBytes(to, limit - to, window_);
        const DecodedSlice decoded = codec_.decodeSlice(window_, to);
        std::optional<std::size_t> found;
        for (qsizetype i = 0; i < decoded.size() && !found; ++i) {
            const CodePoint c = decoded.codePointAt(i);
            const std::size_t at = decoded.offsetOf(i);
            i += c.units - 1;
            if (isStrong(c.value, rightToLeft)) found = at;
        }
        if (found) to = *found;
        else if (limit == end) to = end;
    }
    return {from, to};
}

DrawnSlice MemoRenderer::sliceInView(const LineBounds& line, const MemoView& view, const Preedit* preedit) {
    return sliceCovering(line, view.scrollX - kMargin - kSlack, view.scrollX + view.size.width() + kSlack, preedit);
}

DrawnSlice MemoRenderer::sliceHolding(const LineBounds& line, std::size_t offset, const MemoView& view,
                                      const Preedit* preedit) {
    const std::ptrdiff_t row = std::ptrdiff_t(line.index) - std::ptrdiff_t(view.topLine);
    if (row >= 0 && std::size_t(row) <= linesShown(view)) {
        DrawnSlice shown = sliceInView(line, view, preedit);
        if (shown.from() <= offset && offset <= shown.to()) return shown;
    }
    const LineFlow flow = flowOf(line);
    const double logical = geometry_.xOf(line, characterStart(text_, offset));
    const double around = flow.rightToLeft ? flow.width - logical : logical;
    return sliceCovering(line, around - kSlack, around + kSlack, preedit);
}

void MemoRenderer::paint(QPainter& painter, const QRect& exposed, const QPalette& palette, const MemoView& view,
                         const MemoMarks& marks) {
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, rowAt(exposed.top()));
    const std::ptrdiff_t last = rowAt(exposed.bottom());
    for (std::ptrdiff_t row = first; row <= last; ++row) {
        const std::size_t line = view.topLine + std::size_t(row);
        if (line >= text_.lineTotal()) break;
        paintLine(painter, lineBounds(text_, line), kMargin + double(row) * lineHeight_, palette, view, marks);
    }
}

void MemoRenderer::paintLine(QPainter& painter, const LineBounds& line, double top, const QPalette& palette,
                             const MemoView& view, const MemoMarks& marks) {
    const DrawnSlice slice = sliceInView(line, view, marks.preedit);
    // The line's x = 0 lies far to the left when the view is scrolled along
    // a long line; the slice's own positions are added to it in doubles, so
    // what is drawn has small coordinates.
    const QPointF origin(kMargin - view.scrollX, top);
    DrawnSlice::Colours colours{palette.color(marks.colours, QPalette::Text),
                               palette.color(marks.colours, QPalette::Highlight),
                               palette.color(marks.colours, QPalette::HighlightedText)};
    const std::size_t selectionFrom = marks.selectionStart;
    const std::size_t selectionTo = marks.showSelection ? marks.selectionEnd : selectionFrom;
    slice.draw(painter, origin, selectionFrom, selectionTo, colours);

    // A selected line break shows as a space's width of selection after the line.
    const std::size_t end = line.end;
    if (slice.to() == end && end < text_.byteCount() && selectionFrom <= end && end < selectionTo) {
        const double space = advances_.metrics().horizontalAdvance(QLatin1Char(' '));
        const double x = origin.x() + slice.endX() - (slice.rightToLeft() ? space : 0);
        painter.fillRect(QRectF(x, top, space, lineHeight_), colours.highlight);
    }

    // The slice lies within the line: a place it holds is the line's.
    const auto caretX = [&](std::size_t offset) -> std::optional<double> {
        if (offset < slice.from() || offset > slice.to()) return std::nullopt;
        return origin.x() + slice.xOf(offset);
    };
    if (marks.dropCaret)
        if (const auto x = caretX(*marks.dropCaret)) paintCaret(painter, *x, top, colours.text);
    if (!marks.showCaret) return;
    if (const auto x = caretX(marks.caret)) {
        const auto preeditX = slice.preeditCursorX();
        paintCaret(painter, preeditX ? origin.x() + *preeditX : *x, top, colours.text);
    }
}

void MemoRenderer::paintCaret(QPainter& painter, double x, double top, const QColor& text) {
    const QRectF caret(std::floor(x), top, 1, lineHeight_);
    // The caret inverts what is under it, as in Qt's own text boxes.
    painter.save();
    if (painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(caret, Qt::white);
    } else {
        painter.fillRect(caret, text);
    }
    painter.restore();
}

QRectF MemoRenderer::characterRect(std::size_t offset, const MemoView& view, const Preedit* preedit) {
    offset = std::min(offset, text_.byteCount());
    const LineBounds line = lineHolding(text_, offset);
    const double top = kMargin + (double(line.index) - double(view.topLine)) * lineHeight_;
    const DrawnSlice slice = sliceHolding(line, offset, view, preedit);
    const double x = slice.preeditCursorX().value_or(slice.xOf(offset));
    const double next = offset < line.end ? slice.xOf(nextCharacter(text_, offset)) : x;
    // From where the caret stands before the character, as wide as it is.
    return QRectF(kMargin + x - view.scrollX, top, std::max(1.0, std::abs(next - x)), lineHeight_);
}

double MemoRenderer::xOf(std::size_t offset, const MemoView& view, const Preedit* preedit) {
    const DrawnSlice slice = sliceHolding(lineHolding(text_, offset), offset, view, preedit);
    return slice.preeditCursorX().value_or(slice.xOf(offset));
}

std::size_t MemoRenderer::offsetAt(const LineBounds& line, double x, const MemoView& view) {
    const std::ptrdiff_t row = std::ptrdiff_t(line.index) - std::ptrdiff_t(view.topLine);
    const bool shown = row >= 0 && std::size_t(row) <= linesShown(view) && x >= view.scrollX - kMargin &&
                       x <= view.scrollX + view.size.width();
    const DrawnSlice slice = shown ? sliceInView(line, view, nullptr) : sliceCovering(line, x - kSlack, x + kSlack, nullptr);
    return slice.offsetAt(x);
}

std::size_t MemoRenderer::offsetAt(QPointF point, const MemoView& view) {
    const std::ptrdiff_t row = rowAt(point.y());
    const std::ptrdiff_t lastLine = std::ptrdiff_t(text_.lineTotal()) - 1;
    const std::size_t line = std::size_t(std::clamp<std::ptrdiff_t>(std::ptrdiff_t(view.topLine) + row, 0, lastLine));
    return offsetAt(lineBounds(text_, line), point.x() - kMargin + view.scrollX, view);
}

bool MemoRenderer::isOverText(QPointF point, const MemoView& view) {
    const std::ptrdiff_t row = rowAt(point.y());
    if (row < 0 || view.topLine + std::size_t(row) >= text_.lineTotal()) return false;
    const LineBounds line = lineBounds(text_, view.topLine + std::size_t(row));
    const double x = point.x() - kMargin + view.scrollX;
    const LineFlow flow = flowOf(line);
    return x >= 0 && x < (flow.rightToLeft ? flow.width : geometry_.width(line));
}

}  // namespace nobr
