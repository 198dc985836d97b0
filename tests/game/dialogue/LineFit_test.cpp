// The bubble split: the same parts as splitting by wrapping every head of the line anew (the
// plain definition, kept here as the reference), for every shipped line in every language and
// for hand-made lines; and a line of 200 KB is split in one pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/DataDir.h"
#include "game/dialogue/LineFit.h"

namespace kemora {
namespace {

// Strips spaces only, so a line break at either end stays. A text of nothing but spaces returns
// early, before npos could reach substr as a start.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The split by its definition: the longest head that wraps into the bubble's lines, ending at a
// sentence end, else a clause end, else a word; every head wrapped from scratch.
std::vector<std::string> ReferenceSplit(const std::string& utf8, const BubbleFit& fit) {
    // Here i is the index of a space, so the test looks at the bytes just before it. The ellipsis
    // is three bytes in UTF-8, hence the i >= 3 guard.
    auto sentenceEnd = [](const std::string& s, size_t i) {
        if (i == 0) return false;
        char p = s[i - 1];
        return p == '.' || p == '!' || p == '?' || (i >= 3 && s.compare(i - 3, 3, "\xE2\x80\xA6") == 0);
    };
    // A dash with a space before it also ends a clause: in "không - thật" the cut falls at the
    // space before the dash, so the dash opens the next part.
    auto clauseEnd = [](const std::string& s, size_t i) {
        if (i == 0) return false;
        char p = s[i - 1];
        if (p == ',' || p == ';' || p == ':') return true;
        return i + 1 < s.size() && (s[i + 1] == '-' || s.compare(i + 1, 3, "\xE2\x80\x93") == 0);
    };
    auto fits = [&](const std::string& s) {
        return static_cast<int>(WrapLines(s, fit.fontSize, fit.maxWidth).size()) <= fit.maxLines;
    };
    std::vector<std::string> parts;
    std::string rest = Trim(utf8);
    while (!rest.empty()) {
        if (fits(rest)) {
            parts.push_back(rest);
            break;
        }
        // Last fitting cut of each kind: sentence, clause, word. Since rest is trimmed, no space
        // sits at index 0, and 0 can mean "none found".
        size_t best[3] = {0, 0, 0};
        for (size_t i = rest.find(' '); i != std::string::npos; i = rest.find(' ', i + 1)) {
            // The scan ends at the first head that is too long; later spaces are not tried.
            if (!fits(rest.substr(0, i))) break;
            if (sentenceEnd(rest, i)) best[0] = i;
            if (clauseEnd(rest, i)) best[1] = i;
            best[2] = i;
        }
        // Kind wins over length: with a sentence end at 30 and a word end at 70, the cut is 30.
        size_t cut = best[0] ? best[0] : best[1] ? best[1] : best[2];
        // Not even the first word fits. It becomes a part of its own, too big for the bubble, so
        // that the loop still moves on.
        if (!cut) {
            cut = rest.find(' ');
            if (cut == std::string::npos) {
                parts.push_back(rest);
                break;
            }
        }
        parts.push_back(Trim(rest.substr(0, cut)));
        // Trimming keeps the next round from starting on a space, where a cut of 0 would leave
        // rest unchanged forever.
        rest = Trim(rest.substr(cut));
    }
    // An empty or all-space line still gives one empty part.
    if (parts.empty()) parts.push_back("");
    return parts;
}

TEST(BubbleSplit, GivesTheSamePartsAsWrappingEveryHeadAnew) {
    std::vector<std::string> lines = {
        "",
        "   ",
        "Một câu ngắn.",
        "Anh ơi, em đã đợi anh rất lâu rồi. Sao bây giờ anh mới đến? Em giận anh lắm đấy, anh biết không - thật đấy!",
        "Two  spaces  between  every  word  of  this  line  so  that  empty  words  appear  in  the  wrap  many  times  over.",
        "A line with\na break inside it and then a long tail that goes on and on past the width of one bubble line and more.",
        std::string(900, 'x') + " short words after one huge word, then more and more words until it needs a second bubble too.",
        "Dấu ba chấm… rồi lại tiếp tục… và tiếp tục nữa… cho đến khi cần thêm một bong bóng nữa mới đủ chỗ cho tất cả chữ.",
    };
    for (const char* code : {"vi", "en"}) {
        std::ifstream in(ContentDir::File(std::string("loc/") + code + ".json"));
        // Parsing throws nothing and accepts comments; a missing or broken file fails the
        // is_object check below.
        const nlohmann::json table = nlohmann::json::parse(in, nullptr, false, true);
        ASSERT_TRUE(table.is_object());
        for (auto& [term, text] : table.items())
            if (text.is_string()) lines.push_back(text.get<std::string>());
    }
    for (const BubbleFit& fit : {BubbleFit{}, BubbleFit{28, 200, 2}, BubbleFit{20, 90, 1}}) {
        // Counted anew for each fit, so every bubble size has to split more than three lines
        // itself.
        size_t multi = 0;
        for (const std::string& line : lines) {
            const std::vector<std::string> parts = SplitForBubbles(line, fit);
            EXPECT_EQ(parts, ReferenceSplit(line, fit)) << line;
            multi += parts.size() > 1;
        }
        EXPECT_GT(multi, 3u) << "the lines must exercise the split itself";
    }
}

TEST(BubbleSplit, ALongLineIsSplitWholeIntoBubbleSizedParts) {
    std::string line;
    while (line.size() < 200000) line += "Anh nhớ em nhiều lắm, em có biết không? ";
    const BubbleFit fit;
    const std::vector<std::string> parts = SplitForBubbles(line, fit);
    ASSERT_GT(parts.size(), 100u);
    std::string joined;
    for (const std::string& p : parts) {
        EXPECT_LE(static_cast<int>(WrapLines(p, fit.fontSize, fit.maxWidth).size()), fit.maxLines);
        joined += (joined.empty() ? "" : " ") + p;
    }
    // Joining with single spaces restores the text because the repeated sentence has no double
    // spaces; Trim drops the last one's trailing space.
    EXPECT_EQ(joined, Trim(line));
}

}  // namespace
}  // namespace kemora
