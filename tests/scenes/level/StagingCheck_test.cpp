// The staging check on small levels: each fault a player would see is found with its rule, time
// and actors, and the same moment staged right is clean.
#include <gtest/gtest.h>

#include "engine/core/DataDir.h"
#include "engine/core/Localization.h"
#include "scenes/level/StagingCheck.h"

namespace kemora {
namespace {

// Runs small hand-written levels through CheckLevelStaging and compares the findings with a table
// of expectations. Fixture wraps a fragment of cast, props and script in a level with index 0 and
// a duration of 3.0, then parses it under the name fixture.json, which the findings must carry
// back. A parse issue fails the test without stopping it, so the level is still returned and
// checked. A row with an empty rule allows no finding at all, while a row with a rule needs one
// full match and tolerates nothing beyond that rule and its listed companion.
LevelData Fixture(const std::string& castAndScript) {
    const std::string text = R"({"index": 0, "place": "", "duration": 3.0, )" + castAndScript + "}";
    LevelData l;
    std::vector<ContentIssue> issues;
    EXPECT_TRUE(ReadLevelText(text, "fixture.json", l, issues)) << (issues.empty() ? "" : issues.front().Line());
    return l;
}

// The actors text is compared whole, so its order counts: the man is cast first, yet the pair is
// expected as "girl, man". A row that leaves out the last field gets an empty companion rule.
struct Case {
    const char* name;
    const char* level;
    const char* rule;    // "" when the moment is staged right
    const char* actors;  // who the finding names
    const char* also = "";  // another rule the same fault breaks
};

TEST(StagingCheck, EachFaultIsFoundWithItsRuleAndTheRightStagingIsClean) {
    Localization::Load(ContentDir::File("loc"));
    // Faults and clean stagings sit close together to pin the limits. At equal depth, bodies 0.5
    // apart overlap and 0.7 apart do not; 0.1 apart is also clean once the second number differs
    // by 0.6. The glide and the walk share one move, from -1.0 to 1.0 over 2.0 s starting at 0.2,
    // and only the walk animation over the same span makes it clean.
    const Case cases[] = {
        {"two bodies on one spot", R"("cast": {"man": [0.0, 0.0], "girl": [0.2, 0.0]}, "script": [])", "bodies overlap", "girl, man"},
        {"heads side by side", R"("cast": {"man": [0.0, 0.0], "girl": [0.5, 0.0]}, "script": [])", "bodies overlap", "girl, man"},
        {"one well in front of the other", R"("cast": {"man": [0.0, 0.0], "girl": [0.1, -0.6]}, "script": [])", "", ""},
        {"a talking distance", R"("cast": {"man": [0.0, 0.0], "girl": [0.7, 0.0]}, "script": [])", "", ""},
        {"sitting on air", R"("cast": {"girl": [0.0, 0.0]}, "script": [{"at": 0.2, "anim": "girl", "state": "sit", "dur": 2.5}])",
         "sits on air", "girl"},
        {"sitting on the bench", R"("cast": {"girl": [0.0, -0.45]}, "props": [{"id": "bench", "kind": "bench", "at": [0.3, 0.0]}],
            "script": [{"at": 0.2, "anim": "girl", "state": "sit", "dur": 3.0, "seat": "bench"}])", "", ""},
        {"standing inside a chair", R"("cast": {"girl": [0.0, 0.0]}, "props": [{"id": "chair", "kind": "chair", "at": [0.0, 0.0]}],
            "script": [])", "stands in a seat", "girl"},
        {"a seat the level lacks", R"("cast": {"girl": [0.0, 0.0]}, "script": [{"at": 0.2, "anim": "girl", "state": "sit", "dur": 2.5, "seat": "sofa"}])",
         "no seat", "girl on sofa", "sits on air"},
        {"the ring on the ground", R"("cast": {"man": [0.0, 0.0]}, "props": [{"id": "ring", "kind": "ring", "at": [0.2, 0.0]}],
            "script": [])", "prop on the ground", "ring"},
        {"the ring held out", R"("cast": {"man": [0.0, 0.0]}, "props": [{"id": "ring", "kind": "ring", "at": [0.2, 0.0]}],
            "script": [{"at": 0.0, "hold": "ring", "by": "man"}])", "", ""},
        {"a line said off screen", R"("cast": {"man": [14.0, 0.0]}, "script": [{"at": 0.2, "say": "man", "text": "L03_S06", "dur": 2.0}])",
         "speaks off screen", "man"},
        {"a voice on the telephone", R"("cast": {"man": [0.0, 0.0], "girl": [14.0, 0.0]},
            "props": [{"id": "phone", "kind": "phone", "at": [0.0, 0.0]}, {"id": "phone2", "kind": "phone", "at": [14.0, 0.0]}],
            "script": [{"at": 0.0, "hold": "phone", "by": "man"}, {"at": 0.0, "hold": "phone2", "by": "girl"},
                       {"at": 0.2, "say": "girl", "text": "L03_S06", "dur": 2.0}])", "", ""},
        {"a line said in view", R"("cast": {"man": [0.0, 0.0]}, "script": [{"at": 0.2, "say": "man", "text": "L03_S06", "dur": 2.0}])", "", ""},
        {"a glide", R"("cast": {"man": [-1.0, 0.0]}, "script": [{"at": 0.2, "move": "man", "to": [1.0, 0.0], "dur": 2.0}])", "feet slide",
         "man"},
        {"a walk", R"("cast": {"man": [-1.0, 0.0]}, "script": [{"at": 0.2, "move": "man", "to": [1.0, 0.0], "dur": 2.0},
            {"at": 0.2, "anim": "man", "state": "walk", "dur": 2.0}])", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StagingFinding> found = CheckLevelStaging(Fixture(c.level), 0, "");
        // For a clean row each finding is a failure of its own, so the output lists them all; the
        // search for a match below is then skipped.
        if (!*c.rule) {
            for (const StagingFinding& f : found) ADD_FAILURE() << f.Line();
            continue;
        }
        bool seen = false;
        for (const StagingFinding& f : found) {
            if (f.rule != c.rule && f.rule != c.also) ADD_FAILURE() << "also: " << f.Line();
            // One finding must satisfy all the conditions at once; matches spread over several
            // findings do not count. The time has to lie within the fixture's 3.0 s, and "dreamy"
            // is the girl expected for the index 0 passed to the check.
            seen |= f.rule == c.rule && f.actors == c.actors && f.file == "fixture.json" && f.girl == "dreamy" &&
                    f.section == "opening" && f.at >= 0 && f.at <= 3.0;
        }
        std::string lines;
        for (const StagingFinding& f : found) lines += "\n  " + f.Line();
        EXPECT_TRUE(seen) << c.rule << ": " << c.actors << ", found:" << lines;
    }
}

}  // namespace
}  // namespace kemora
