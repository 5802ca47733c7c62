#pragma once

namespace nobr {

// Lets screen readers find MemoAccessible for every text box.
void installMemoAccessibility();

}  // namespace nobr
