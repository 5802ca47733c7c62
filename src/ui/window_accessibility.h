#pragma once

namespace nobr {

// Lets screen readers hear of the main window as a frame, the role of an
// application's main window, rather than as a filler, the role of the plain
// QWidget the window is made from.
void installWindowAccessibility();

}  // namespace nobr
