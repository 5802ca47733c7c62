#pragma once

#include <cstddef>

#include "text/edit_history.h"

namespace nobr {

// Where the caret goes after an undo or a redo, as in Qt's text boxes: with
// nothing selected, after the text an undo brings back or a redo puts in,
// where the text taken out was. A step of several edits (a selection
// dragged elsewhere) leaves it where Qt's does: an undo where the text was
// dropped, a redo after the text dropped.
class HistoryCaret {
public:
    enum class Way { Undo, Redo };
    explicit HistoryCaret(Way way) : way_(way) {}

    // Each change of the step, in the order the history makes them.
    void heard(const EditHistory::Change& change);
    std::size_t caret() const { return caret_; }

private:
    Way way_;
    bool first_ = true;
    std::size_t caret_ = 0;
};

}  // namespace nobr
