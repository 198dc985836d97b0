// Text width estimate (advance widths of DejaVu Sans in em), word wrap and the bubble split.
#include "game/dialogue/LineFit.h"

#include <algorithm>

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

// The ellipsis is three bytes in UTF-8, hence the look back by three and the guard on i.
bool SentenceEnd(const std::string& s, size_t i) {  // s[i] is a space
    if (i == 0) return false;
    char p = s[i - 1];
    if (p == '.' || p == '!' || p == '?') return true;
    return i >= 3 && s.compare(i - 3, 3, "\xE2\x80\xA6") == 0;  // …
}

// Punctuation is looked for before the space but a dash after it, so a cut here leaves the dash to
// open the next bubble.
bool ClauseEnd(const std::string& s, size_t i) {
    if (i == 0) return false;
    char p = s[i - 1];
    if (p == ',' || p == ';' || p == ':') return true;
    return i + 1 < s.size() && (s[i + 1] == '-' || s.compare(i + 1, 3, "\xE2\x80\x93") == 0);  // " - " or " – "
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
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

std::vector<std::string> SplitForBubbles(const std::string& utf8, const BubbleFit& fit) {
    std::vector<std::string> parts;
    std::string rest = Trim(utf8);
    auto fits = [&](const std::string& s) {
        return static_cast<int>(WrapLines(s, fit.fontSize, fit.maxWidth).size()) <= fit.maxLines;
    };
    while (!rest.empty()) {
        if (fits(rest)) {
            parts.push_back(rest);
            break;
        }
        // The longest head that fits, ending at a sentence end, else a clause end, else a word.
        size_t best[3] = {0, 0, 0};
        // Heads grow word by word, so later matches overwrite earlier ones and the longest of each
        // kind remains. The first head that fails ends the search, since longer ones need at least
        // as many lines.
        for (size_t i = rest.find(' '); i != std::string::npos; i = rest.find(' ', i + 1)) {
            if (!fits(rest.substr(0, i))) break;
            if (SentenceEnd(rest, i)) best[0] = i;
            if (ClauseEnd(rest, i)) best[1] = i;
            best[2] = i;
        }
        // Zero can mean "none" because rest is trimmed and has no space at index 0. A sentence end
        // wins even over a later clause or word end.
        size_t cut = best[0] ? best[0] : best[1] ? best[1] : best[2];
        // Reached when even the text before the first space takes more than maxLines, for instance
        // through its own newlines. Taking it anyway shortens rest, so the loop ends.
        if (!cut) {  // one word wider than the bubble: it goes alone
            cut = rest.find(' ');
            if (cut == std::string::npos) {
                parts.push_back(rest);
                break;
            }
        }
        parts.push_back(Trim(rest.substr(0, cut)));
        rest = Trim(rest.substr(cut));
    }
    // Blank input gives one empty part, so the result is never empty.
    if (parts.empty()) parts.push_back("");
    return parts;
}

}  // namespace kemora
