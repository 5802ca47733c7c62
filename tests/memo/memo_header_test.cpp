// Whatever includes the text box (the window does, through Unit1.h) is
// compiled without Qt's text layout: the renderer, its slices and the
// input method's preedit stay behind memo.cpp. Checked as the header is
// compiled on its own, before anything else is included.
#include "memo/memo.h"

#ifdef QTEXTLAYOUT_H
#error "memo/memo.h brings in QTextLayout: hold what needs it by forward declaration"
#endif
