#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "memo/control/memo_control.h"
#include "memo/memo.h"

namespace nobr::test {

// All that a command reading another program's text must leave as it was
// when the reading fails: the text, the selection, the undo step before it.
struct BoxState {
    std::string text;
    std::size_t anchor, caret;
    bool canUndo;
    friend bool operator==(const BoxState&, const BoxState&) = default;
};

inline BoxState boxState(TMemo& memo) {
    return {memo.wholeText(), memo.buffer().anchor(), memo.buffer().caret(), memo.control().canUndo()};
}

inline void PrintTo(const BoxState& state, std::ostream* out) {
    *out << '"' << state.text.substr(0, 40) << "\" (" << state.text.size() << " bytes), selection " << state.anchor
         << "-" << state.caret << ", undo " << state.canUndo;
}

}  // namespace nobr::test
