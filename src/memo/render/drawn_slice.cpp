/*
 * Turns a stretch of one line's bytes into runs that can be drawn, hit-tested and used to place
 * the caret. The constructor decodes the bytes once and keeps, for each UTF-16 unit, the byte it
 * came from. It then walks the characters by the code page, adding up their advances into each
 * run's x. Characters with a special look get one box run per code point, the rest are gathered
 * into plain runs laid out by Qt, and a preedit becomes a run of its own at its byte offset. xOf,
 * offsetAt and draw map between bytes and units through byteOffset_ and search runs_, whose x
 * values are mirrored once built when the line runs right to left.
 */
#include "memo/render/drawn_slice.h"

#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <string>

#include "charset/byte_codec.h"
#include "charset/code_points.h"
#include "memo/model/char_advances.h"
#include "memo/model/preedit.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

// Lays `text` out as one unwrapped line at (0, 0), so the cursorToX and xToCursor values of its
// line are relative to the run's own left edge.
std::unique_ptr<QTextLayout> laidOut(const QString& text, const QFont& font, bool rightToLeft,
                                     const QList<QTextLayout::FormatRange>& formats = {}) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // The line's direction, not the run's own: a run that begins with Arabic
    // in a line of HTML is still ordered left to right around it.
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // AlignAbsolute keeps AlignLeft on the left in a right-to-left layout, so the glyphs start at
    // the run's x rather than at the far end of the 1e6-wide line.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout->setTextOption(option);
    layout->setFormats(formats);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(1e6);  // no wrapping: the stretch is a few hundred characters at most
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

// The look of the character whose units start at `unit`.
SpecialLook lookAt(const QString& text, qsizetype unit) { return specialLook(codePointAt(text, unit).value); }

}  // namespace

DrawnSlice::DrawnSlice(const TextBuffer& text, const ByteCodec& codec, CharAdvances& advances, std::size_t from,
                     std::size_t to, double x, const Preedit* preedit, LineFlow flow)
    : advances_(&advances), from_(from), to_(to), x_(x), endLogical_(x), flow_(flow) {
    const std::string bytes = text.bytes(from, to - from);
    DecodedSlice decoded = codec.decodeSlice(bytes);
    text_ = std::move(decoded.text);
    byteOffset_ = std::move(decoded.byteOffset);

    // A preedit at `to` still belongs here, because the walk below also stops at i ==
    // bytes.size().
    const bool preeditHere = preedit && preedit->offset >= from && preedit->offset <= to;
    double at = x;
    // plainFrom is the first unit of the plain run being gathered, or -1 while none is open;
    // plainX is where that run starts.
    qsizetype plainFrom = -1;
    double plainX = 0;
    const auto closePlain = [&](qsizetype unit) {
        if (plainFrom >= 0) addPlainRun(plainFrom, unit, plainX);
        plainFrom = -1;
    };
    const CodePage& page = advances.codePage();
    qsizetype unit = 0;
    // The loop runs once past the last character, so that a preedit at the end is placed and the
    // end is recorded as a boundary.
    for (std::size_t i = 0; i <= bytes.size();) {
        if (preeditHere && from + i == preedit->offset) {
            closePlain(unit);
            addPreeditRun(*preedit, at);
            at += runs_.back().width;
        }
        // Each character's start, and finally the end, goes into boundaries_, which offsetAt and
        // nextBoundary search.
        boundaries_.push_back(std::uint32_t(i));
        if (i == bytes.size()) break;
        const std::size_t length = page.characterLength(bytes, i);
        // The character's units are those whose source byte lies before its end; a character that
        // decoded to no unit leaves unitEnd == unit and falls to the plain branch.
        qsizetype unitEnd = unit;
        while (unitEnd < text_.size() && byteOffset_[unitEnd] < i + length) ++unitEnd;
        const double advance = advances.advanceAt(bytes, i, length);
        if (unitEnd > unit && lookAt(text_, unit).kind != SpecialLook::None) {
            closePlain(unit);
            // A character of no code point is a box per byte.
            double boxX = at;
            for (qsizetype u = unit; u < unitEnd;) {
                const qsizetype units = codePointAt(QStringView(text_).first(unitEnd), u).units;
                Run run;
                run.unitFrom = u, run.unitTo = u + units;
                // A code point's bytes end where the next code point's begin, and the last one's
                // end at the character's end.
                run.byteFrom = byteOffset_[u], run.byteTo = u + units < unitEnd ? byteOffset_[u + units] : i + length;
                run.look = lookAt(text_, u);
                run.x = boxX;
                run.width = advances.advanceOfDecoded(QStringView(text_).mid(u, units));
                boxX += run.width;
                runs_.push_back(std::move(run));
                u += units;
            }
        } else if (plainFrom < 0) {
            plainFrom = unit;
            plainX = at;
        }
        // `at` moves by the character's advance whatever kind of run it went into, so the next run
        // starts where the summed advances put it.
        at += advance;
        unit = unitEnd;
        i += length;
    }
    // Closes a plain run still open at the end; its unitTo of text_.size() is valid because
    // byteOffset_ holds one entry past the last unit.
    closePlain(text_.size());
    endLogical_ = runs_.empty() ? x_ : runs_.back().x + runs_.back().width;
    // Right to left, the runs follow each other leftwards from the line's end.
    if (flow_.rightToLeft)
        for (Run& run : runs_) run.x = visual(run.x) - run.width;
}

DrawnSlice::~DrawnSlice() = default;
DrawnSlice::DrawnSlice(DrawnSlice&&) noexcept = default;
DrawnSlice& DrawnSlice::operator=(DrawnSlice&&) noexcept = default;

void DrawnSlice::addPlainRun(qsizetype unitFrom, qsizetype unitTo, double x) {
    Run run;
    run.unitFrom = unitFrom, run.unitTo = unitTo;
    run.byteFrom = byteOffset_[unitFrom], run.byteTo = byteOffset_[unitTo];
    run.x = x;
    run.layout = laidOut(text_.mid(unitFrom, unitTo - unitFrom), advances_->font(), flow_.rightToLeft);
    // The width comes from Qt's shaping, not from the summed advances, so runs can leave a gap or
    // overlap between them.
    run.width = run.layout->lineAt(0).naturalTextWidth();
    runs_.push_back(std::move(run));
}

void DrawnSlice::addPreeditRun(const Preedit& preedit, double x) {
    Run run;
    // A preedit run covers no bytes of the text: byteFrom and byteTo are both where it is
    // inserted, counted from from_.
    run.byteFrom = run.byteTo = preedit.offset - from_;
    run.x = x;
    run.preedit = true;
    run.layout = laidOut(preedit.text, advances_->font(), flow_.rightToLeft, preedit.formats);
    run.width = run.layout->lineAt(0).naturalTextWidth();
    runs_.push_back(std::move(run));
    preeditCursor_ = preedit.cursorVisible ? std::optional<int>(preedit.cursor) : std::nullopt;
}

// A preedit run is pushed before the plain run at the same byte, so a place where the preedit
// stands finds the preedit first.
const DrawnSlice::Run* DrawnSlice::runHolding(std::size_t local) const {
    for (const Run& run : runs_) {
        if (run.preedit && run.byteFrom == local) return &run;
        if (!run.preedit && run.byteFrom <= local && local < run.byteTo) return &run;
    }
    return nullptr;
}

double DrawnSlice::xOf(std::size_t offset) const {
    if (offset < from_) return startX();
    const std::size_t local = offset - from_;
    const Run* run = runHolding(local);
    if (!run) {
        // The end of the stretch stands where its last run's layout puts it:
        // right of a run of Latin letters even in a right-to-left line.
        const auto last = std::find_if(runs_.rbegin(), runs_.rend(), [](const Run& r) { return !r.preedit; });
        if (last == runs_.rend() || last->byteTo != local || last->look.kind != SpecialLook::None) return endX();
        return last->x + last->layout->lineAt(0).cursorToX(int(last->unitTo - last->unitFrom));
    }
    // Boxes and the preedit are placed by their leading edge, which is their right side when the
    // line runs right to left.
    if (run->preedit || run->look.kind != SpecialLook::None) return flow_.rightToLeft ? run->x + run->width : run->x;
    const auto first = byteOffset_.begin() + run->unitFrom, last = byteOffset_.begin() + run->unitTo;
    // lower_bound gives the run's first unit whose byte is at or past `local`, which is the cursor
    // position Qt's layout is asked about.
    const qsizetype unit = std::lower_bound(first, last, std::uint32_t(local)) - first;
    return run->x + run->layout->lineAt(0).cursorToX(int(unit));
}

std::size_t DrawnSlice::offsetAt(double x) const {
    const auto snapped = [&](std::size_t local) {
        // Back to the start of the character a box of one of its bytes is in.
        const auto it = std::upper_bound(boundaries_.begin(), boundaries_.end(), std::uint32_t(local));
        return from_ + (it == boundaries_.begin() ? 0 : *(it - 1));
    };
    // The span starts from startX, so an empty stretch still has a side to compare x with.
    double left = startX(), right = startX();
    for (const Run& run : runs_) {
        left = std::min(left, run.x);
        right = std::max(right, run.x + run.width);
    }
    if (runs_.empty() || x < left || x >= right) {
        // Beside the stretch: its start or its end, whichever side that is.
        const bool startSide = flow_.rightToLeft ? x >= right : x < left;
        return startSide || runs_.empty() ? from_ : to_;
    }
    // The run under x, or the nearest where shaping left a gap between two.
    const Run* hit = nullptr;
    double nearest = 0;
    for (const Run& run : runs_) {
        // Inside a run the distance is 0; the 1e-9 makes x exactly on a run's right edge count as
        // just outside it, so the run that starts there wins.
        const double distance = x < run.x ? run.x - x : std::max(0.0, x - (run.x + run.width) + 1e-9);
        if (!hit || distance < nearest) hit = &run, nearest = distance;
    }
    const Run& run = *hit;
    // The right end is pulled in by 1e-6 so that x never lies on the run's far edge.
    x = std::clamp(x, run.x, std::max(run.x, run.x + run.width - 1e-6));
    if (run.preedit) return from_ + run.byteFrom;
    if (run.look.kind != SpecialLook::None) {
        const bool firstHalf = flow_.rightToLeft ? x >= run.x + run.width / 2 : x < run.x + run.width / 2;
        // Example: for a box run of bytes [10, 12) of a character that begins at 10, the first
        // half gives from_ + 10 and the second half gives from_ + nextBoundary(11), the boundary
        // at 12.
        return firstHalf ? snapped(run.byteFrom) : from_ + nextBoundary(run.byteTo - 1);
    }
    const int cursor = run.layout->lineAt(0).xToCursor(x - run.x, QTextLine::CursorBetweenCharacters);
    // The cursor counts units from the run's start; a cursor after the run's last unit maps
    // through byteOffset_'s next entry to the run's byteTo.
    return from_ + byteOffset_[run.unitFrom + cursor];
}

std::size_t DrawnSlice::nextBoundary(std::size_t local) const {
    // The first boundary after `local`, or the stretch's end when none follows.
    const auto it = std::upper_bound(boundaries_.begin(), boundaries_.end(), std::uint32_t(local));
    return it == boundaries_.end() ? boundaries_.back() : *it;
}

std::optional<double> DrawnSlice::preeditCursorX() const {
    if (!preeditCursor_) return std::nullopt;
    for (const Run& run : runs_)
        if (run.preedit) return run.x + run.layout->lineAt(0).cursorToX(*preeditCursor_);
    return std::nullopt;
}

void DrawnSlice::draw(QPainter& painter, QPointF origin, std::size_t selectionFrom, std::size_t selectionTo,
                     const Colours& colours) const {
    // Example: a stretch of bytes [100, 200) and a selection of [150, 300) give local ends 50 and
    // 100; a selection ending at or before 100 gives selTo 0, so nothing is selected.
    const std::size_t selFrom = std::max(selectionFrom, from_) - from_;
    const std::size_t selTo = selectionTo > from_ ? std::min(selectionTo, to_) - from_ : 0;
    painter.setPen(colours.text);
    for (const Run& run : runs_) {
        const QPointF at(origin.x() + run.x, origin.y());
        // Preedit runs are never highlighted here; their look comes from the preedit's own formats
        // set in their layout.
        const bool selected = !run.preedit && selFrom < selTo && run.byteFrom < selTo && selFrom < run.byteTo;
        if (run.look.kind == SpecialLook::Box) {
            drawBox(painter, run, at, selected, colours);
            continue;
        }
        if (run.look.kind == SpecialLook::Tab) {
            // A tab draws nothing but its highlight.
            if (selected)
                painter.fillRect(QRectF(at, QSizeF(run.width, advances_->metrics().height())), colours.highlight);
            continue;
        }
        QList<QTextLayout::FormatRange> selections;
        if (selected) {
            const auto first = byteOffset_.begin() + run.unitFrom, last = byteOffset_.begin() + run.unitTo;
            // The selection's byte ends, each clamped to the run, become units of the run for Qt's
            // format range.
            const qsizetype from = std::lower_bound(first, last, std::uint32_t(std::max(selFrom, run.byteFrom))) - first;
            const qsizetype to = std::lower_bound(first, last, std::uint32_t(std::min(selTo, run.byteTo))) - first;
            QTextLayout::FormatRange range;
            range.start = int(from);
            range.length = int(to - from);
            range.format.setBackground(colours.highlight);
            range.format.setForeground(colours.highlightedText);
            selections.push_back(range);
        }
        painter.setPen(colours.text);
        run.layout->draw(&painter, at, selections);
    }
}

void DrawnSlice::drawBox(QPainter& painter, const Run& run, QPointF at, bool selected, const Colours& colours) const {
    const double height = advances_->metrics().height();
    const QRectF cell(at, QSizeF(run.width, height));
    if (selected) painter.fillRect(cell, colours.highlight);
    const QColor ink = selected ? colours.highlightedText : colours.text;
    const QRectF box = cell.adjusted(0.5, 2.5, -1.5, -2.5);
    // save and restore keep the box's pen, brush and font from reaching the runs drawn after it.
    painter.save();
    QColor frame = ink;
    frame.setAlphaF(0.6f);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.setFont(advances_->boxFont());
    painter.setPen(ink);
    painter.drawText(box, Qt::AlignCenter, run.look.label);
    painter.restore();
}

}  // namespace nobr
