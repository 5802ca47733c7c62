#pragma once

#include <cstdlib>
#include <memory>

namespace nobr {

// A reply or event from xcb, which the caller frees with free().
template <class T>
struct FreeWithFree {
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeWithFree<T>>;

}  // namespace nobr
