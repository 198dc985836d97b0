// Rich-text tag parsing. Colour names follow the usual UI-toolkit set (red, green = #008000, ...).
#include "engine/platform/RichText.h"

#include <algorithm>
#include <cctype>

namespace kemora {
namespace {

// Turns markup into runs of text with one colour and weight each. ParseRichText scans the string,
// asks ReadTag at each '<', and keeps a stack of colours and a depth of bold; ReadTag leaves
// colour values to ParseColorValue, which knows hex forms and the names in this table.
// StripRichText reuses the same parser, so both agree on what counts as a tag. The functions keep
// no state between calls.
struct NamedColor {
    std::string_view name;
    std::uint32_t rgb;
};
constexpr NamedColor kNames[] = {
    {"aqua", 0x00FFFF},   {"black", 0x000000},     {"blue", 0x0000FF},   {"brown", 0xA52A2A},
    {"cyan", 0x00FFFF},   {"darkblue", 0x0000A0},  {"fuchsia", 0xFF00FF}, {"green", 0x008000},
    {"grey", 0x808080},   {"gray", 0x808080},      {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},
    {"magenta", 0xFF00FF}, {"maroon", 0x800000},   {"navy", 0x000080},   {"olive", 0x808000},
    {"orange", 0xFFA500}, {"pink", 0xFFC0CB},      {"purple", 0x800080}, {"red", 0xFF0000},
    {"silver", 0xC0C0C0}, {"teal", 0x008080},      {"white", 0xFFFFFF},  {"yellow", 0xFFFF00},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Tag {
    enum Kind { ColorOpen, ColorClose, BoldOpen, BoldClose } kind;
    Color color;
    size_t length;
};

// Reads a recognised tag at markup[pos] == '<'.
std::optional<Tag> ReadTag(std::string_view markup, size_t pos) {
    size_t end = markup.find('>', pos);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view body = markup.substr(pos + 1, end - pos - 1);
    size_t length = end - pos + 1;
    if (body == "b") return Tag{Tag::BoldOpen, {}, length};
    if (body == "/b") return Tag{Tag::BoldClose, {}, length};
    if (body == "/color") return Tag{Tag::ColorClose, {}, length};
    if (body.starts_with("color=")) {
        // An unreadable colour value makes the whole tag unrecognised, so it shows as text instead
        // of opening a colour.
        if (auto c = ParseColorValue(body.substr(6))) return Tag{Tag::ColorOpen, *c, length};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Color> ParseColorValue(std::string_view value) {
    // The length check keeps a lone quote from matching itself as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.starts_with('#')) {
        std::string_view hex = value.substr(1);
        if (hex.size() != 3 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
        int digits[8];
        for (size_t i = 0; i < hex.size(); ++i)
            if ((digits[i] = HexDigit(hex[i])) < 0) return std::nullopt;
        // One digit stands for a doubled one: 8 becomes 8 * 17 = 136, which is 0x88, and f becomes
        // 255.
        if (hex.size() == 3)
            return Color{float(digits[0] * 17) / 255.0f, float(digits[1] * 17) / 255.0f,
                         float(digits[2] * 17) / 255.0f, 1.0f};
        auto byte = [&](int i) { return float(digits[i * 2] * 16 + digits[i * 2 + 1]) / 255.0f; };
        return Color{byte(0), byte(1), byte(2), hex.size() == 8 ? byte(3) : 1.0f};
    }
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const NamedColor& n : kNames)
        if (n.name == lower) return Color::Hex(n.rgb);
    return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view markup, Color defaultColor, bool defaultBold) {
    std::vector<TextRun> runs;
    // The default colour at the bottom is never popped, so colors.back() is valid even after
    // surplus closing tags.
    std::vector<Color> colors{defaultColor};
    int boldDepth = defaultBold ? 1 : 0;
    std::string pending;
    auto flush = [&] {
        if (pending.empty()) return;
        TextRun run{std::move(pending), colors.back(), boldDepth > 0};
        pending.clear();
        // Joins text whose style did not really change: "a<b></b>c" gives the single run "ac".
        if (!runs.empty() && runs.back().color == run.color && runs.back().bold == run.bold)
            runs.back().text += run.text;
        else
            runs.push_back(std::move(run));
    };
    size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] == '<') {
            if (auto tag = ReadTag(markup, i)) {
                // The text so far belongs to the style before this tag, so it is flushed before
                // the colour or depth changes.
                flush();
                switch (tag->kind) {
                    case Tag::ColorOpen: colors.push_back(tag->color); break;
                    case Tag::ColorClose: if (colors.size() > 1) colors.pop_back(); break;
                    case Tag::BoldOpen: ++boldDepth; break;
                    case Tag::BoldClose: if (boldDepth > (defaultBold ? 1 : 0)) --boldDepth; break;
                }
                i += tag->length;
                continue;
            }
        }
        // A '<' that starts no known tag is kept and the scan moves on by one character only. In
        // "<<b>x" the first '<' stays as text and the second still opens bold.
        pending += markup[i++];
    }
    flush();
    return runs;
}

std::string StripRichText(std::string_view markup) {
    std::string out;
    for (const TextRun& r : ParseRichText(markup, {}, false)) out += r.text;
    return out;
}

std::string SpokenWords(std::string_view plain) {
    std::string out;
    bool space = false;
    for (char c : plain) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            // Only remembers the gap; it is written when a further word arrives, so trailing
            // blanks vanish, and blanks before the first word never count.
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

}  // namespace kemora
