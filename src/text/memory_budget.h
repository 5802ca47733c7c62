#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace nobr {

// The text box takes any text the machine has memory for. Holding a text
// costs one copy of it, but taking one in costs more for a moment: the
// caller's bytes, the normalised text beside them, the box's own copy; and
// the join that follows builds the joined line beside the lines it is made
// of. So a text needs room for a few copies of itself, and something is left
// over for the rest of the program and the system.
inline constexpr std::size_t kCopiesWhileTaking = 3;
inline constexpr std::size_t kMemoryMargin = std::size_t{64} << 20;

// MemAvailable of a /proc/meminfo text, in bytes; none if it has none.
std::optional<std::size_t> memAvailableIn(std::string_view meminfo);

// The memory the system can give without swapping: MemAvailable, or the
// free pages where /proc/meminfo cannot be read; none if neither is known.
std::optional<std::size_t> availableMemory();

// Whether a text of `bytes` more can be taken in with `available` bytes.
bool textFits(std::size_t bytes, std::size_t available);

// The same against what the system has now; true if that cannot be known.
bool textFitsInMemory(std::size_t bytes);

}  // namespace nobr
