#include "text/memory_budget.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace nobr {

std::optional<std::size_t> memAvailableIn(std::string_view meminfo) {
    constexpr std::string_view key = "MemAvailable:";
    std::size_t at = meminfo.find(key);
    // Only at the start of a line: no other field ends in this name today,
    // but a line is what the format promises.
    while (at != std::string_view::npos && at != 0 && meminfo[at - 1] != '\n')
        at = meminfo.find(key, at + 1);
    if (at == std::string_view::npos) return std::nullopt;

    std::string_view rest = meminfo.substr(at + key.size());
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
    std::size_t kib = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
    if (error != std::errc() || end == rest.data()) return std::nullopt;
    // The kernel writes "kB" and means KiB.
    if (kib > std::numeric_limits<std::size_t>::max() / 1024) return std::numeric_limits<std::size_t>::max();
    return kib * 1024;
}

std::optional<std::size_t> availableMemory() {
    std::ifstream file("/proc/meminfo");
    if (file) {
        const std::string meminfo{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (auto available = memAvailableIn(meminfo)) return available;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::nullopt;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

bool textFits(std::size_t bytes, std::size_t available) {
    if (available < kMemoryMargin) return false;
    return bytes <= (available - kMemoryMargin) / kCopiesWhileTaking;
}

bool textFitsInMemory(std::size_t bytes) {
    const std::optional<std::size_t> available = availableMemory();
    return !available || textFits(bytes, *available);
}

}  // namespace nobr
