#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

#include <cstddef>

namespace nobr {

// Text an input method is composing at the caret: drawn inline, not yet in
// the bytes.
struct Preedit {
    std::size_t offset = 0;  // the caret it stands at
    QString text;
    QList<QTextLayout::FormatRange> formats;  // underlines and the like, from the input method
    int cursor = 0;                           // the composing cursor, in units of `text`
    bool cursorVisible = true;
};

}  // namespace nobr
