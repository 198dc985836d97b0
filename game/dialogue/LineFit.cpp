// Text width estimate (advance widths of DejaVu Sans in em), word wrap and the bubble split.
#include "game/dialogue/LineFit.h"

#include <algorithm>
#include <string_view>

namespace kemora {

namespace {

// Decodes the UTF-8 character at s[i] and moves i past it; i must be inside the string. The lead
// byte gives the length: C3 A9 is two bytes and yields 0xE9. A stray byte counts as one character
// and a sequence cut off by the end stops there, so i moves on by at least one and callers' loops
// end.
char32_t NextCodePoint(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    size_t k = 1;
    for (; static_cast<int>(k) < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += k;
    return cp;
}

float Em(char32_t c) {
    if (c >= 'a' && c <= 'z') {
        static const float lower[26] = {0.613f, 0.635f, 0.550f, 0.635f, 0.615f, 0.352f, 0.635f, 0.634f, 0.278f,
                                        0.278f, 0.579f, 0.278f, 0.974f, 0.634f, 0.612f, 0.635f, 0.635f, 0.411f,
                                        0.521f, 0.392f, 0.634f, 0.592f, 0.818f, 0.592f, 0.592f, 0.525f};
        return lower[c - 'a'];
    }
    if (c >= 'A' && c <= 'Z') return c == 'I' ? 0.295f : (c == 'M' || c == 'W') ? 0.95f : 0.73f;
    if (c >= '0' && c <= '9') return 0.636f;
    switch (c) {
        case ' ': case '.': case ',': case ':': case ';': return 0.318f;
        case '!': case '\'': case '|': return 0.40f;
        case '?': return 0.531f;
        case '"': return 0.46f;
        case '-': case '(': case ')': return 0.39f;
        default: break;
    }
    if (c < 0x80) return 0.64f;
    if (c == 0x2026) return 1.0f;                   // …
    if (c == 0x2013 || c == 0x2014) return 0.8f;    // dashes
    if (c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D) return 0.45f;
    // Must come before the test below, which would otherwise give each mark a letter's width; a
    // letter with separate accents is as wide as the letter alone.
    if (c >= 0x0300 && c <= 0x036F) return 0.0f;    // combining marks
    if (c < 0x2000) return 0.66f;                   // accented Latin letters (Vietnamese)
    return 1.0f;                                    // symbols, emoji
}

bool SentenceEnd(std::string_view s, size_t i) {  // s[i] is a space
    if (i == 0) return false;
    char p = s[i - 1];
    if (p == '.' || p == '!' || p == '?') return true;
    return i >= 3 && s.compare(i - 3, 3, "\xE2\x80\xA6") == 0;  // …
}

bool ClauseEnd(std::string_view s, size_t i) {
    if (i == 0) return false;
    char p = s[i - 1];
    if (p == ',' || p == ';' || p == ':') return true;
    return i + 1 < s.size() && (s[i + 1] == '-' || s.compare(i + 1, 3, "\xE2\x80\x93") == 0);  // " - " or " – "
}


}  // namespace

namespace {
std::function<float(const std::string&, float)>& Measure() {
    static std::function<float(const std::string&, float)> m;
    return m;
}
}  // namespace

// An empty function brings the built-in estimate back. Wrapping and splitting follow the change
// too, as both measure through EstimateTextWidth.
void SetTextMeasure(std::function<float(const std::string&, float)> measure) { Measure() = std::move(measure); }

// Both paths add a small margin, so that lines break slightly early rather than overrun. By the
// table, "ab" at size 20 is (0.613 + 0.635) * 20 * 1.04, about 26.
float EstimateTextWidth(const std::string& utf8, float fontSize) {
    if (Measure()) return Measure()(utf8, fontSize) * 1.03f;
    float em = 0;
    for (size_t i = 0; i < utf8.size();) em += Em(NextCodePoint(utf8, i));
    return em * fontSize * 1.04f;
}

std::vector<std::string> WrapLines(const std::string& utf8, float fontSize, float width) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    auto flush = [&] {
        lines.push_back(line);
        line.clear();
    };
    while (i < utf8.size()) {
        if (utf8[i] == '\n') {
            flush();
            ++i;
            continue;
        }
        size_t end = utf8.find_first_of(" \n", i);
        if (end == std::string::npos) end = utf8.size();
        std::string word = utf8.substr(i, end - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        // A word wider than the limit is never broken: on an empty line it is accepted whatever
        // its width.
        if (!line.empty() && EstimateTextWidth(candidate, fontSize) > width) {
            flush();
            line = word;
        } else {
            line = candidate;
        }
        // Skips one space, but leaves a newline for the next pass, which flushes the line.
        i = end < utf8.size() && utf8[end] == ' ' ? end + 1 : end;
    }
    // Empty text still gives one empty line, while a trailing newline adds none.
    if (!line.empty() || lines.empty()) flush();
    return lines;
}

namespace {

// Greedy word wrap fed one word at a time, exactly as WrapLines wraps: because greedy wrapping
// never goes back on a break, the lines of every head of a text ending at a space are known as
// the words arrive, and a head's line count is read without wrapping it again.
class WrapCounter {
public:
    WrapCounter(float fontSize, float width) : fontSize_(fontSize), width_(width) {}
    void Break() {
        ++lines_;
        line_.clear();
    }
    void Word(std::string_view word) {
        std::string candidate = line_.empty() ? std::string(word) : line_ + " " + std::string(word);
        if (!line_.empty() && EstimateTextWidth(candidate, fontSize_) > width_) {
            ++lines_;
            line_ = word;
        } else {
            line_ = std::move(candidate);
        }
    }
    // The lines WrapLines makes of everything fed so far.
    int Lines() const { return lines_ + ((!line_.empty() || lines_ == 0) ? 1 : 0); }

private:
    float fontSize_, width_;
    int lines_ = 0;
    std::string line_;
};

std::string_view TrimView(std::string_view s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

std::vector<std::string> SplitForBubbles(const std::string& utf8, const BubbleFit& fit) {
    // Each bubble's words are wrapped once (the cost is linear in the length of the line, not
    // quadratic): the longest head that fits is found while wrapping, ending at a sentence
    // end, else a clause end, else a word.
    std::vector<std::string> parts;
    std::string_view rest = TrimView(utf8);
    while (!rest.empty()) {
        WrapCounter wrap(fit.fontSize, fit.maxWidth);
        size_t best[3] = {0, 0, 0};
        bool fitsWhole = true;
        size_t i = 0;
        while (i < rest.size()) {
            if (rest[i] == '\n') {
                wrap.Break();
                ++i;
                continue;
            }
            size_t end = rest.find_first_of(" \n", i);
            if (end == std::string_view::npos) end = rest.size();
            wrap.Word(rest.substr(i, end - i));
            if (wrap.Lines() > fit.maxLines) {
                fitsWhole = false;
                break;
            }
            if (end < rest.size() && rest[end] == ' ') {
                // The head rest[0, end) fits.
                if (SentenceEnd(rest, end)) best[0] = end;
                if (ClauseEnd(rest, end)) best[1] = end;
                best[2] = end;
                i = end + 1;
            } else {
                i = end;
            }
        }
        if (fitsWhole) {
            parts.emplace_back(rest);
            break;
        }
        size_t cut = best[0] ? best[0] : best[1] ? best[1] : best[2];
        if (!cut) {  // one word wider than the bubble: it goes alone
            cut = rest.find(' ');
            if (cut == std::string_view::npos) {
                parts.emplace_back(rest);
                break;
            }
        }
        parts.emplace_back(TrimView(rest.substr(0, cut)));
        rest = TrimView(rest.substr(cut));
    }
    if (parts.empty()) parts.push_back("");
    return parts;
}

}  // namespace kemora
