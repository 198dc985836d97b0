// The shipped story compiled the way a level starts: for the girl played and the heart score
// stored at that moment. Each girl's openings differ where her life touches the scene, the
// score changes what is said before the last level, and a recompile keeps the branch chosen.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/DataDir.h"
#include "scenes/level/LevelContent.h"
#include "scenes/level/LevelTimeline.h"

namespace kemora {
namespace {

const LevelData* Find(const std::vector<LevelData>& levels, int index) {
    for (const LevelData& l : levels)
        if (l.index == index) return &l;
    return nullptr;
}

// The line terms of the opening (or of everything) compiled for `who`.
std::set<std::string> Lines(const LevelData& level, const PlayFor& who, bool openingOnly) {
    std::set<std::string> out;
    for (const StageObject& s : CompileLevel(level, who).stage)
        if (s.kind == StageObject::Kind::Bubble && (!openingOnly || s.name.rfind("say script ", 0) == 0))
            out.insert(s.term);
    return out;
}

class StoryContent : public ::testing::Test {
protected:
    void SetUp() override {
        levels = LoadAllLevels(ContentDir::File("levels"), issues);
        ASSERT_TRUE(issues.empty()) << issues.front().Line();
    }
    std::vector<ContentIssue> issues;
    std::vector<LevelData> levels;
};

TEST_F(StoryContent, EachGirlHasHerOwnOpeningWhereHerLifeTouchesTheScene) {
    for (int index : {0, 1, 3, 12, 13, 15, 19, 24, 27, 33}) {
        SCOPED_TRACE(index);
        const LevelData* level = Find(levels, index);
        ASSERT_NE(level, nullptr);
        std::set<std::string> seen[3];
        for (int g = 0; g < 3; ++g) seen[g] = Lines(*level, {g, 500}, true);
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b) EXPECT_NE(seen[a], seen[b]) << kGirlKeys[a] << " and " << kGirlKeys[b];
    }
}

TEST_F(StoryContent, ALowAndAHighHeartScoreHearDifferentLinesBeforeTheProposal) {
    for (int index : {27, 30, 32}) {
        const LevelData* level = Find(levels, index);
        ASSERT_NE(level, nullptr);
        for (int g = 0; g < 3; ++g) {
            SCOPED_TRACE(std::to_string(index) + " " + kGirlKeys[g]);
            std::set<std::string> low = Lines(*level, {g, 100}, false), high = Lines(*level, {g, 1600}, false);
            std::set<std::string> onlyLow, onlyHigh;
            for (const std::string& t : low)
                if (!high.count(t)) onlyLow.insert(t);
            for (const std::string& t : high)
                if (!low.count(t)) onlyHigh.insert(t);
            EXPECT_FALSE(onlyLow.empty());   // trouble foreshadowed
            EXPECT_FALSE(onlyHigh.empty());  // warmth instead
        }
    }
}

TEST_F(StoryContent, BeatConditionsFollowTheGirlAndTheScoreAtTheirEdges) {
    Beat b;
    b.girls = 1u << 2;  // mature only
    b.heartsAtLeast = 600;
    b.heartsBelow = 900;
    struct Case {
        PlayFor who;
        bool plays;
    } cases[] = {
        {{2, 600}, true},  {{2, 899}, true},   {{2, 599}, false}, {{2, 900}, false},
        {{0, 700}, false}, {{-1, 700}, true},  {{2, {}}, true},   {{1, {}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BeatPlays(b, c.who), c.plays) << c.who.girl << " " << (c.who.hearts ? *c.who.hearts : -1);
}

TEST_F(StoryContent, ARecompileForTheLevelStartKeepsTheSelectedBranchAndTheSceneMarkers) {
    const LevelData* level = Find(levels, 33);
    ASSERT_NE(level, nullptr);
    CompiledLevel before = CompileLevel(*level, {1, {}});
    before.asset->AddTrack(TrackType::Marker, "fall point").markers.push_back({88.48, "StopFall", {}});
    // Select "false2.2" the way the director does: its children play, every other group's are muted.
    for (TrackAsset* g : before.asset->GroupTracks())
        for (auto& child : g->children()) child->muted = g->name != "false2.2";
    CompiledLevel after = CompileLevel(*level, {1, 700});
    CarryOver(*before.asset, *after.asset);
    int playing = 0;
    for (TrackAsset* g : after.asset->GroupTracks()) {
        ASSERT_FALSE(g->children().empty()) << g->name;
        for (auto& child : g->children()) EXPECT_EQ(child->muted, g->name != "false2.2") << g->name;
        playing += g->name == "false2.2";
    }
    EXPECT_EQ(playing, 1);
    // The marker the scene added after compiling comes along, once.
    int fallMarkers = 0;
    for (const auto& t : after.asset->tracks())
        for (const TimelineMarker& m : t->markers) fallMarkers += m.operation == "StopFall";
    EXPECT_EQ(fallMarkers, 1);
}

}  // namespace
}  // namespace kemora
