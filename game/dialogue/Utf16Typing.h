// Typing a UTF-8 text one UTF-16 code unit at a time without ever showing half a character: a
// high surrogate waits for its partner, so each prefix is valid UTF-8 of whole code points.
#pragma once
#include <string>
#include <vector>

namespace kemora {

class Utf16Typing {
public:
    explicit Utf16Typing(const std::string& utf8);

    // The number of UTF-16 code units of the text (invalid bytes count as U+FFFD).
    size_t units() const { return units_.size(); }
    // Appends unit i (called in order 0, 1, 2...) and returns the text shown so far.
    const std::string& Append(size_t i);
    // The character unit i belongs to (a surrogate pair read whole; a lone half is U+FFFD).
    char32_t CharAt(size_t i) const;

private:
    std::vector<char16_t> units_;
    std::string shown_;
    char16_t pendingHigh_ = 0;
};

// The UTF-16 code units of a UTF-8 text.
std::vector<char16_t> ToUtf16(const std::string& utf8);

}  // namespace kemora
