// The props of every level keep the writer's x and stand behind the actors (larger z: the
// camera looks along +z), except seats, which stand among them where written, and small things
// held or set down near them, which rest on a table, bed or bench at their x when there is one;
// sky things hang high and far.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/DataDir.h"
#include "game/characters/Props.h"
#include "scenes/level/LevelContent.h"
#include "scenes/level/LevelStage.h"
#include "scenes/level/LevelTimeline.h"

namespace kemora {
namespace {

TEST(LevelStageTest, PropsOfEveryLevelStandBehindTheActorsOrNearThemWhenHeld) {
    std::vector<ContentIssue> issues;
    std::vector<LevelData> levels = LoadAllLevels(ContentDir::File("levels"), issues);
    ASSERT_GE(levels.size(), 30u);
    for (const LevelData& level : levels) {
        SCOPED_TRACE(level.file);
        std::vector<StageObject> written = CompileLevel(level).stage;
        std::vector<StageObject> placed = written;
        PlaceStageProps(placed);
        ASSERT_EQ(placed.size(), written.size());
        float actorsFarthest = -1e9f;
        for (const StageObject& s : placed)
            if (s.kind == StageObject::Kind::Actor) actorsFarthest = std::max(actorsFarthest, s.position.z);
        for (size_t i = 0; i < placed.size(); ++i) {
            const StageObject& s = placed[i];
            if (s.kind != StageObject::Kind::Prop || !PropMesh(s.propKind)) {
                EXPECT_EQ(s.position, written[i].position) << s.name;
                continue;
            }
            SCOPED_TRACE(s.name);
            switch (PropStandFor(s.propKind)) {
                case PropStand::Behind:
                case PropStand::Card:
                    EXPECT_EQ(s.position.x, written[i].position.x);
                    EXPECT_GT(s.position.z, 0.5f);  // behind every actor standing near it
                    break;
                case PropStand::Sky:
                    EXPECT_GT(s.position.y, 2.5f);
                    EXPECT_GT(s.position.z, actorsFarthest + 5.0f);
                    break;
                case PropStand::Seat:  // among the actors, where written
                    EXPECT_EQ(s.position.x, written[i].position.x);
                    EXPECT_GE(s.position.z, 0.0f);
                    EXPECT_LE(s.position.z, 1.0f);
                    break;
                case PropStand::Held:
                    EXPECT_NEAR(s.position.x, written[i].position.x, 0.5f);
                    EXPECT_LE(s.position.y, 1.0f);  // low: below every face (a stall's counter is the highest top)
                    break;
            }
        }
    }
}

TEST(LevelStageTest, AHeldPropRestsOnTheTableAtItsXAndStaysOnTheGroundWithoutOne) {
    auto prop = [](const char* name, const char* kind, float x, float z) {
        StageObject s;
        s.kind = StageObject::Kind::Prop;
        s.name = name;
        s.propKind = kind;
        s.position = {x, 0.0f, z};
        return s;
    };
    StageObject girl;
    girl.kind = StageObject::Kind::Actor;
    girl.name = "girl";
    girl.position = {1.0f, 0.0f, 0.3f};
    std::vector<StageObject> spec = {girl, prop("table", "table", 0.2f, 0.0f), prop("cup", "cup", 0.3f, 0.0f),
                                     prop("gift", "gift", 5.0f, 0.2f), prop("shelter", "bus_stop", 0.5f, -1.0f)};
    PlaceStageProps(spec);
    const StageObject &table = spec[1], &cup = spec[2], &gift = spec[3], &shelter = spec[4];
    EXPECT_GT(table.position.z, girl.position.z);
    EXPECT_FLOAT_EQ(cup.position.y, PropSupportTop("table"));
    EXPECT_LT(cup.position.z, table.position.z);
    EXPECT_FLOAT_EQ(cup.position.x, 0.3f);
    EXPECT_FLOAT_EQ(gift.position.y, 0.0f);
    EXPECT_LT(gift.position.z, girl.position.z);  // just in front of the nearest actor
    EXPECT_GT(shelter.position.z, table.position.z);  // written farther back, placed farther back
}

}  // namespace
}  // namespace kemora
