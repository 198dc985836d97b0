// UTF-8 to UTF-16 decoding and the whole-character prefix used by the typing bubbles.
#include "game/dialogue/Utf16Typing.h"

namespace kemora {

namespace {

// Encodes one code point as one to four bytes, the lead byte carrying the top bits: U+00E9 becomes
// C3 A9. It checks nothing, so callers must pass whole characters, not surrogate halves.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::vector<char16_t> ToUtf16(const std::string& s) {
    std::vector<char16_t> out;
    // Enough for any input: a sequence of up to four bytes gives at most two units, and a bad byte
    // gives one.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07;
        } else {
            len = 0;  // a stray continuation or invalid lead byte
        }
        // The length test comes first so that a sequence cut off by the end of the text is never
        // read past it.
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point allowed for each length, indexed by len. It rejects overlong forms
        // such as C0 80, which decodes to 0, below 0x80.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so a good character right after a broken lead still
            // decodes; a cut-off E2 82 yields two U+FFFD.
            i += 1;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, whose upper and lower ten bits give the pair D83D DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

Utf16Typing::Utf16Typing(const std::string& utf8) : units_(ToUtf16(utf8)) {}

// Looks ahead from a high half and back from a low one, so both units of a pair give the same
// character; past the end it gives 0.
char32_t Utf16Typing::CharAt(size_t i) const {
    if (i >= units_.size()) return 0;
    char16_t u = units_[i];
    if (u >= 0xD800 && u < 0xDC00)
        return i + 1 < units_.size() && units_[i + 1] >= 0xDC00 && units_[i + 1] < 0xE000
                   ? 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units_[i + 1] - 0xDC00)
                   : 0xFFFD;
    if (u >= 0xDC00 && u < 0xE000)
        return i > 0 && units_[i - 1] >= 0xD800 && units_[i - 1] < 0xDC00
                   ? 0x10000 + ((char32_t(units_[i - 1]) - 0xD800) << 10) + (u - 0xDC00)
                   : 0xFFFD;
    return u;
}

// Text accumulates in shown_, so each unit must be passed once and in order. A high half returns
// the text unchanged, as does an index past the end.
const std::string& Utf16Typing::Append(size_t i) {
    if (i >= units_.size()) return shown_;
    char16_t u = units_[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
        pendingHigh_ = u;  // shown together with the low half on the next unit
    } else if (u >= 0xDC00 && u <= 0xDFFF && pendingHigh_) {
        AppendUtf8(shown_, 0x10000 + ((char32_t(pendingHigh_) - 0xD800) << 10) + (u - 0xDC00));
        pendingHigh_ = 0;
    } else {
        AppendUtf8(shown_, u);
    }
    return shown_;
}

}  // namespace kemora
