#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "memo/model/special_characters.h"

class QPainter;

namespace nobr {

class ByteCodec;
class CharAdvances;
class TextBuffer;
struct Preedit;

// Which way a line runs: left to right from x = 0, or right to left from
// x = width, its first character at the right.
struct LineFlow {
    bool rightToLeft = false;
    double width = 0;  // the whole line's, when right to left
};

// A bounded stretch of one line, decoded and laid out for drawing: what is
// visible of the line and a little on either side, never the whole line.
// Qt's text layout places the glyphs within each run of plain text, which
// keeps grapheme clusters and complex scripts whole; special characters are
// boxes of their own (memo_special_characters.h). The caret is placed and
// clicks are found through the same runs. Each run is laid out in the
// line's direction, so that mixed scripts are ordered as in the whole line
// when the stretch begins and ends at characters of that direction. X
// positions are the line's own; the stretch starts at `x`, from the line's
// geometry, counted from the line's start (its right end when it runs right
// to left).
class DrawnSlice {
public:
    DrawnSlice(const TextBuffer& text, const ByteCodec& codec, CharAdvances& advances, std::size_t from,
              std::size_t to, double x, const Preedit* preedit = nullptr, LineFlow flow = {});
    ~DrawnSlice();
    DrawnSlice(DrawnSlice&&) noexcept;
    DrawnSlice& operator=(DrawnSlice&&) noexcept;

    std::size_t from() const { return from_; }
    std::size_t to() const { return to_; }
    // Where the stretch's first and last places are drawn.
    double startX() const { return visual(x_); }
    double endX() const { return visual(endLogical_); }
    bool rightToLeft() const { return flow_.rightToLeft; }

    // Where a place of the stretch (a boundary between characters) is drawn.
    double xOf(std::size_t offset) const;
    // The place nearest to `x`, never inside a character or a cluster.
    std::size_t offsetAt(double x) const;
    // The x of the composing cursor when the stretch holds the preedit.
    std::optional<double> preeditCursorX() const;

    struct Colours {
        QColor text, highlight, highlightedText;
    };
    // Draws the stretch with the line's x = 0 at `origin` (baseline at
    // origin.y() + ascent); bytes in [selectionFrom, selectionTo) as selected.
    void draw(QPainter& painter, QPointF origin, std::size_t selectionFrom, std::size_t selectionTo,
              const Colours& colours) const;

private:
    struct Run {
        qsizetype unitFrom = 0, unitTo = 0;  // in text_
        std::size_t byteFrom = 0, byteTo = 0;  // from the start of the line's text
        double x = 0, width = 0;
        SpecialLook look;  // kind None: plain text in `layout`
        bool preedit = false;
        std::unique_ptr<QTextLayout> layout;
    };

    double visual(double logical) const { return flow_.rightToLeft ? flow_.width - logical : logical; }
    void addPlainRun(qsizetype unitFrom, qsizetype unitTo, double x);
    void addPreeditRun(const Preedit& preedit, double x);
    const Run* runHolding(std::size_t local) const;
    std::size_t nextBoundary(std::size_t local) const;
    void drawBox(QPainter& painter, const Run& run, QPointF origin, bool selected, const Colours& colours) const;

    CharAdvances* advances_;
    std::size_t from_, to_;
    double x_;
    double endLogical_;
    LineFlow flow_;
    QString text_;
    std::vector<std::uint32_t> byteOffset_;  // per unit of text_, from from_, plus the end
    std::vector<std::uint32_t> boundaries_;  // character boundaries, from from_
    std::vector<Run> runs_;
    std::optional<int> preeditCursor_;
};

}  // namespace nobr
