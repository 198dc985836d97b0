// The level reader's beats: each key word read once into its kind with its own fields, and a
// beat with no kind or with two reported with its place.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scenes/level/LevelContent.h"
#include "tests/support/KemoraProcess.h"

namespace kemora {
namespace {

// Reads a level whose script is `script`; `accepted` is what the reader answered.
LevelData Read(const std::string& script, std::vector<ContentIssue>& issues, bool* accepted = nullptr) {
    // The wrapper around the script is the same for each test, and the first test shows that the
    // reader takes it without an issue, so what lands in issues comes from the script.
    const std::string path = TempDir("levelcontent") + "/level_07.json";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before LoadLevelFile opens it.
    std::ofstream(path) << R"({"index": 7, "place": "bus_stop", "duration": 20.0, "script": )" << script << "}";
    LevelData level;
    const bool ok = LoadLevelFile(path, level, issues);
    if (accepted) *accepted = ok;
    // The level is handed back even when the reader refused it, because the test of two kinds
    // looks at the beats kept from a refused file.
    return level;
}

TEST(LevelContent, EveryBeatKindIsReadWithItsOwnFields) {
    std::vector<ContentIssue> issues;
    bool accepted = false;
    // The beats stand in time order, so script[i] is the beat at second i, except the first, at
    // 0.5. "anim" comes twice: script[2] has no seat and script[10] has one.
    LevelData l = Read(R"([
        {"at": 0.5, "camera": [1, 2], "size": 3, "dur": 1},
        {"at": 1, "say": "girl", "text": "T_HI"},
        {"at": 2, "anim": "man", "state": "talk"},
        {"at": 3, "move": "man", "to": [4, 5]},
        {"at": 4, "sound": "SHOW_HEAD"},
        {"at": 5, "call": "Fade", "arg": 2.5},
        {"at": 6, "show": "umbrella"},
        {"at": 7, "emoji": "girl", "kind": "heart"},
        {"at": 8, "think": "man"},
        {"at": 9, "hold": "ring", "by": "man", "hand": "left"},
        {"at": 10, "anim": "girl", "state": "sit", "seat": "bench"}])",
                       issues, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(issues.empty()) << issues.front().Line();
    // The checks below index up to script[10], so a shorter script has to stop the test here.
    ASSERT_EQ(l.script.size(), 11u);
    const BeatKind kinds[] = {BeatKind::camera, BeatKind::say,  BeatKind::anim,  BeatKind::move,  BeatKind::sound, BeatKind::call,
                              BeatKind::show,   BeatKind::emoji, BeatKind::think, BeatKind::hold, BeatKind::anim};
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(l.script[i].kind, kinds[i]) << i;
    // A camera beat and a move beat both keep their point in to.
    EXPECT_EQ(l.script[0].to, glm::vec2(1, 2));
    EXPECT_EQ(l.script[0].size, 3.0f);
    EXPECT_EQ(l.script[1].target, "girl");
    EXPECT_EQ(l.script[1].text, "T_HI");
    EXPECT_EQ(l.script[2].state, "talk");
    EXPECT_EQ(l.script[3].to, glm::vec2(4, 5));
    EXPECT_EQ(l.script[4].target, "SHOW_HEAD");
    EXPECT_EQ(l.script[5].target, "Fade");
    EXPECT_EQ(l.script[5].arg.kind, MarkerArgument::Kind::Number);
    EXPECT_EQ(l.script[5].arg.number, 2.5);
    // The value of the emoji's "kind" key is kept in text, since the beat's own kind field already
    // holds BeatKind::emoji.
    EXPECT_EQ(l.script[7].text, "heart");
    EXPECT_EQ(l.script[8].target, "man");
    EXPECT_EQ(l.script[9].target, "ring");
    EXPECT_EQ(l.script[9].by, "man");
    // The hand is kept as a flag, so "left" is read as rightHand being false.
    EXPECT_FALSE(l.script[9].rightHand);
    EXPECT_EQ(l.script[10].seat, "bench");
}

TEST(LevelContent, APlaceBeatNamesAPlainPlaceAndAKnownTimeOfDay) {
    struct Case {
        const char* beat;
        const char* place;  // the place it goes to ("" keeps the level's)
        const char* time;
        const char* fault;  // the start of the fault it is refused with, or none
    };
    // A time without a place is still a place beat, with an empty target. In the rows with a
    // fault, the place and time columns are not compared.
    const Case cases[] = {
        {R"({"at": 3, "place": "wedding_garden"})", "wedding_garden", "", nullptr},
        {R"({"at": 3, "place": "city_square", "time": "rain", "dur": 4})", "city_square", "rain", nullptr},
        {R"({"at": 3, "time": "night"})", "", "night", nullptr},
        {R"({"at": 3, "place": "../places/park"})", "", "", "\"place\" must name a place"},
        {R"({"at": 3, "place": "park", "time": "noon"})", "park", "", "\"noon\" is not a time of day"},
        {R"({"at": 3, "place": 5})", "", "", "\"place\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        std::vector<ContentIssue> issues;
        bool accepted = true;
        LevelData l = Read(std::string("[") + c.beat + "]", issues, &accepted);
        if (!c.fault) {
            ASSERT_TRUE(issues.empty()) << issues.front().Line();
            ASSERT_EQ(l.script.size(), 1u);
            EXPECT_EQ(l.script[0].kind, BeatKind::place);
            EXPECT_EQ(l.script[0].target, c.place);
            EXPECT_EQ(l.script[0].state, c.time);
        } else {
            EXPECT_FALSE(accepted);
            ASSERT_FALSE(issues.empty());
            // This place is the spot in the level file where the fault lies, not the place the
            // beat names.
            EXPECT_EQ(issues[0].place, "script[0]");
            // rfind from position 0 can match only at the very start, so this tests a prefix and
            // leaves the rest of the message free.
            EXPECT_EQ(issues[0].message.rfind(c.fault, 0), 0u) << issues[0].message;
        }
    }
}

TEST(LevelContent, ABeatWithNoKindOrTwoIsReportedWithItsPlace) {
    std::vector<ContentIssue> issues;
    bool accepted = true;
    // The second beat carries the fields of both its kinds, so having two kinds is the one thing
    // reported about it.
    LevelData l = Read(R"([{"at": 1, "dur": 2}, {"at": 2, "say": "girl", "text": "T", "anim": "man", "state": "sit"}])", issues,
                       &accepted);
    EXPECT_FALSE(accepted) << "a level with faults is refused";
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].place, "script[0]");
    EXPECT_EQ(issues[0].message, "a beat needs one of camera, say, anim, move, sound, call, show, emoji, think, hold, place");
    EXPECT_EQ(issues[1].place, "script[1]");
    EXPECT_EQ(issues[1].message, "a beat has one kind, found \"say\" and \"anim\"");
    // The beat without a kind is dropped, so the one reported as script[1] sits at l.script[0]:
    // issues count positions in the file, not in the list that was read.
    ASSERT_EQ(l.script.size(), 1u) << "the beat with two kinds keeps the first";
    EXPECT_EQ(l.script[0].kind, BeatKind::say);
    EXPECT_EQ(std::string(BeatKindName(l.script[0].kind)), "say");
}

}  // namespace
}  // namespace kemora
