#pragma once

#include <cstdint>

namespace nobr {

// The X server's times of the events that lead to taking or reading a
// selection. A program takes a selection at the time of the event that made
// it (ICCCM 2.1): a copy started by an older key press than another
// program's copy then loses to it, as it should, and no round trip to the
// server is needed to learn a time. A drop's text is read at the time the
// drop message carries, the only one its source answers.

// Installed once by the application on X11; records from Qt's own connection.
void installX11EventTimes();
// Server time of the last key or button event Qt received (0 before any): the time to claim a selection at.
std::uint32_t lastX11UserTime();
// Server time carried by the last XdndDrop message (0 before any): the time to read XdndSelection at.
std::uint32_t lastX11DropTime();

}  // namespace nobr
