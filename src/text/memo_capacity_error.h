#pragma once

#include <stdexcept>

namespace nobr {

// Raised when the text box is asked to take a whole text larger than it holds.
class MemoCapacityError : public std::length_error {
public:
    MemoCapacityError() : std::length_error("Text exceeds memo capacity") {}
};

}  // namespace nobr
