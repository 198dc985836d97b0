// Name placeholders in the story's lines become the names the player chose.
#include <gtest/gtest.h>

#include "engine/core/Prefs.h"
#include "engine/platform/RichText.h"
#include "game/dialogue/NameTokens.h"
#include "game/progress/KemoraData.h"
#include "engine/core/Localization.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

TEST(NameTokens, ReplacesBothNamesAndLeavesOtherBracesAlone) {
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"Anh thích em, {her}.", "Anh thích em, Lan."},
        {"{me} và {her}, {her} và {me}", "Tuấn và Lan, Lan và Tuấn"},
        {"No names here", "No names here"},
        {"{hers} {m e} {", "{hers} {m e} {"},
        {"{her}", "Lan"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceNameTokens(c.text, "Lan", "Tuấn"), c.expect) << c.text;
    // A chosen name that itself looks like a placeholder is not expanded again.
    EXPECT_EQ(ReplaceNameTokens("{her}!", "{me}", "Tuấn"), "{me}!");
}

// A name with markup, put into a line, stays text: the line keeps its one colour and weight, and
// a reader sees the name as typed.
TEST(NameTokens, AStoredNameWithMarkupNeverColoursTheLine) {
    const Color white{1, 1, 1, 1};
    const char* names[] = {"<color=red>Minh", "<b>Lan</b>", "</color><b>X", "<color='blue'>"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Prefs::SetString("MY_NAME", name);
        const std::string line = ResolveNameTokens("Chào {me}, hôm nay đẹp trời.");
        const std::vector<TextRun> runs = ParseRichText(line, white, false);
        ASSERT_EQ(runs.size(), 1u) << line;
        EXPECT_EQ(runs[0].color, white);
        EXPECT_FALSE(runs[0].bold);
        std::string visible;  // the line less the invisible word joiners
        for (size_t at = 0, next; at < line.size(); at = next + 3) {
            next = line.find("\xE2\x81\xA0", at);
            if (next == std::string::npos) next = line.size();
            visible += line.substr(at, next - at);
        }
        EXPECT_EQ(visible, std::string("Chào ") + name + ", hôm nay đẹp trời.");
    }
    Prefs::DeleteKey("MY_NAME");
}

// A line that names the player plays its nameless form until he has chosen a name, in both
// languages; a line with no nameless form plays as written; the chosen name goes in once given.
TEST(NameTokens, ALineNamingThePlayerHasNoDefaultNameInIt) {
    TestWorld tw;
    Prefs::DeleteKey("MY_NAME");
    for (const char* language : {"Vietnamese", "English"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(Localization::SetLanguage(language));
        EXPECT_EQ(ResolveLine("L00_R09"), Localization::Get("L00_R09.noname"));
        EXPECT_NE(ResolveLine("L00_R09"), ResolveNameTokens(Localization::Get("L00_R09")));
        EXPECT_EQ(ResolveLine("L00_S02"), Localization::Get("L00_S02"));
        Prefs::SetString("MY_NAME", "Tuấn");
        EXPECT_NE(ResolveLine("L00_R09").find("Tuấn"), std::string::npos) << ResolveLine("L00_R09");
        Prefs::DeleteKey("MY_NAME");
    }
    Localization::SetLanguage("Vietnamese");
}

}  // namespace
}  // namespace kemora
