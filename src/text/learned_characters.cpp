/*
 * Learns how many bytes each character of a charset takes, from how the C library's converter
 * reads single bytes and byte pairs. learn builds the object and runs learnBytes, which gives
 * every byte that alone reads as Incomplete a row in rows_ of what each second byte makes. length
 * reads that row, and only for kLonger entries asks the converter again through longerLength, so
 * the converter must live as long as the tables.
 */
#include "text/learned_characters.h"

namespace nobr {
namespace {

using Reading = CharsetConverter::Reading;

bool isLineBreak(unsigned char byte) { return byte == '\r' || byte == '\n'; }

}  // namespace

std::shared_ptr<const LearnedCharacters> LearnedCharacters::learn(const std::string& charset) {
    auto learned = std::make_shared<LearnedCharacters>(charset);
    // No lead byte, or a charset the C library refuses, gives nullptr, which leaves the code page
    // reading a byte at a time.
    if (!learned->learnBytes()) return nullptr;
    return learned;
}

LearnedCharacters::LearnedCharacters(const std::string& charset) : converter_(charset) { row_.fill(kNotALead); }

// Learns every byte alone and every pair after a byte that begins a longer
// character: a few thousand conversions, a millisecond or two.
bool LearnedCharacters::learnBytes() {
    if (!converter_.isValid()) return false;
    for (int b = 0; b < 256; ++b) {
        const char first = static_cast<char>(b);
        const Reading alone = converter_.classify(std::string_view(&first, 1));
        // An ASCII byte that is not a character alone marks a state-shifting charset; giving up
        // keeps every ASCII byte a character of its own.
        if (b < 0x80 && alone != Reading::Characters) return false;
        if (alone != Reading::Incomplete || isLineBreak(static_cast<unsigned char>(b))) continue;
        row_[std::size_t(b)] = static_cast<std::int16_t>(rows_.size());
        auto& row = rows_.emplace_back();
        for (int t = 0; t < 256; ++t) {
            const char pair[] = {first, static_cast<char>(t)};
            const Reading read = converter_.classify(std::string_view(pair, 2));
            row[std::size_t(t)] = isLineBreak(static_cast<unsigned char>(t)) ? kNoCharacter
                                  : read == Reading::Characters          ? kPair
                                  : read == Reading::Incomplete          ? kLonger
                                                                         : kNoCharacter;
            // A single kLonger entry raises longest_ to 4, so that longerLength tries three and
            // four bytes.
            if (row[std::size_t(t)] == kLonger) longest_ = 4;
        }
    }
    return !rows_.empty();
}

std::size_t LearnedCharacters::length(std::string_view bytes, std::size_t at) const {
    const std::int16_t row = row_[static_cast<unsigned char>(bytes[at])];
    if (row == kNotALead || at + 1 >= bytes.size()) return 1;
    switch (rows_[std::size_t(row)][static_cast<unsigned char>(bytes[at + 1])]) {
    case kPair: return 2;
    case kLonger: return longerLength(bytes, at);
    case kNoCharacter: break;
    }
    return 1;
}

std::size_t LearnedCharacters::longerLength(std::string_view bytes, std::size_t at) const {
    // For example, a kLonger pair whose three bytes read Incomplete and four read Characters gives
    // 4; if the text ends after three bytes, the loop stops and the lead counts as 1.
    for (std::size_t length = 3; length <= longest_ && at + length <= bytes.size(); ++length) {
        if (isLineBreak(static_cast<unsigned char>(bytes[at + length - 1]))) return 1;
        switch (converter_.classify(bytes.substr(at, length))) {
        case Reading::Characters: return length;
        case Reading::Incomplete: continue;
        case Reading::Invalid: return 1;
        }
    }
    return 1;
}

}  // namespace nobr
