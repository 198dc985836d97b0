// Name placeholders in the story's lines become the names the player chose.
#include <gtest/gtest.h>

#include "game/dialogue/NameTokens.h"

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

}  // namespace
}  // namespace kemora
