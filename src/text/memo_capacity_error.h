#pragma once

#include <stdexcept>

namespace nobr {

// Raised when the text box is asked to take in more text than it can hold:
// more than the memory the system has available allows, or than a fixed
// capacity. Whatever raises it has changed nothing.
class MemoCapacityError : public std::length_error {
public:
    MemoCapacityError() : std::length_error("Text exceeds memo capacity") {}
};

}  // namespace nobr
