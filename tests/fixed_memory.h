#pragma once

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

}  // namespace nobr::test
