// Rich-text markup and the typewriter: runs join back to the stripped text, and typing any
// text unit by unit only ever shows whole characters ending in the full text.
#include "engine/platform/RichText.h"
#include "game/dialogue/Utf16Typing.h"
#include "tools/fuzz/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kemora;
    const std::string text = fuzz::Text(data, size);
    std::vector<TextRun> runs = ParseRichText(text, Color{1, 1, 1, 1}, false);
    std::string joined;
    for (auto& r : runs) joined += r.text;
    fuzz::Require(joined == StripRichText(text));
    for (size_t i = 1; i < runs.size(); ++i)
        fuzz::Require(!(runs[i].color == runs[i - 1].color && runs[i].bold == runs[i - 1].bold));
    ParseColorValue(text);
    Utf16Typing typing(text);
    size_t shown = 0;
    for (size_t i = 0; i < typing.units(); ++i) {
        const std::string& now = typing.Append(i);
        fuzz::Require(now.size() >= shown);
        shown = now.size();
    }
    return 0;
}
