#include "memo/model/history_caret.h"

namespace nobr {

void HistoryCaret::heard(const EditHistory::Change& change) {
    const std::size_t after = change.from + change.inserted;
    // An undo takes a step's edits back last first, and its first edit
    // decides; a redo makes them again first first, and the later edits only
    // move the place the first left, as they move any text after them.
    if (way_ == Way::Undo || first_) {
        caret_ = after;
    } else if (caret_ >= change.from + change.removed) {
        caret_ = caret_ - change.removed + change.inserted;
    } else if (caret_ > change.from) {
        caret_ = after;
    }
    first_ = false;
}

}  // namespace nobr
