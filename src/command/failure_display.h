#pragma once

#include <QString>

class QWidget;

namespace nobr {

// The message as the user reads it: ending in a period, unless its last
// character already sorts at or before "." ("failed!" stays as it is).
QString failureText(const QString& message);

// A modal box with an error icon and one OK button, captioned with the
// application's name, as a child of `window`: a Wayland compositor learns
// which window a box belongs to only from its parent.
void showFailure(const QString& message, QWidget* window);

}  // namespace nobr
