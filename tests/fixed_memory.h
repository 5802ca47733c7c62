#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <optional>

#include "text/memory_budget.h"

namespace nobr::test {

// While it lives, every memory check reads `bytes` as the memory there is,
// so that no test depends on the machine's.
class FixedMemory final : public MemorySource {
public:
    explicit FixedMemory(std::size_t bytes) : bytes_(bytes), before_(setMemorySource(this)) {}
    ~FixedMemory() override { setMemorySource(before_); }
    FixedMemory(const FixedMemory&) = delete;
    FixedMemory& operator=(const FixedMemory&) = delete;

    std::optional<std::size_t> available() const override { return bytes_; }

private:
    std::size_t bytes_;
    const MemorySource* before_;
};

// While it lives, every memory check reads the memory there is as a limit
// of `bytes` on what the program takes from now on, as a cgroup's limit
// counts it: the memory the program holds (allocated, not merely kept by
// the allocator) beyond what it held when the limit was set is used.
class LimitedMemory final : public MemorySource {
public:
    explicit LimitedMemory(std::size_t bytes) : bytes_(bytes), start_(heldBytes()), before_(setMemorySource(this)) {}
    ~LimitedMemory() override { setMemorySource(before_); }
    LimitedMemory(const LimitedMemory&) = delete;
    LimitedMemory& operator=(const LimitedMemory&) = delete;

    std::optional<std::size_t> available() const override {
        const std::size_t now = heldBytes();
        const std::size_t used = now - std::min(now, start_);
        return bytes_ - std::min(bytes_, used);
    }

private:
    static std::size_t heldBytes() {
        const struct mallinfo2 heap = mallinfo2();
        return heap.uordblks + heap.hblkhd;
    }

    std::size_t bytes_;
    std::size_t start_;
    const MemorySource* before_;
};

}  // namespace nobr::test
