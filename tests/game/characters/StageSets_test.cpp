// Every place a level names has a stage set that builds a sky, a ground and its pieces, all
// behind the actors; a missing place builds nothing and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/DataDir.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/MeshBuilder.h"
#include "game/characters/StageSets.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

std::set<std::string> PlacesOfLevels() {
    std::set<std::string> places;
    for (auto& e : std::filesystem::directory_iterator(ContentDir::File("levels"))) {
        if (e.path().filename().string().rfind("level_", 0) != 0) continue;
        std::ifstream in(e.path());
        auto doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_object() && doc.contains("place")) places.insert(doc["place"].get<std::string>());
    }
    return places;
}

TEST(StageSetsTest, EveryPlaceOfTheStoryBuildsItsSetBehindTheActors) {
    TestWorld tw;
    std::set<std::string> places = PlacesOfLevels();
    ASSERT_GE(places.size(), 20u);
    for (const std::string& place : places) {
        SCOPED_TRACE(place);
        std::optional<StageSet> set = LoadStageSet(place);
        ASSERT_TRUE(set.has_value());
        EXPECT_GE(set->pieces.size(), 2u);
        GameObject* holder = tw.world().CreateObject("holder");
        GameObject* root = BuildStageSet(holder->transform(), *set);
        int pieces = 0;
        for (Transform* child : root->transform().children()) {
            auto* r = child->gameObject().GetComponent<MeshRenderer>();
            ASSERT_NE(r, nullptr) << child->gameObject().name;
            ASSERT_TRUE(r->mesh && !r->mesh->positions.empty()) << child->gameObject().name;
            const std::string& name = child->gameObject().name;
            if (name == "Sky" || name == "Ground") continue;
            ++pieces;
            EXPECT_GE(child->localPosition.z, kStageSetNearZ) << name;
        }
        EXPECT_GE(pieces, 2);
        EXPECT_FALSE(tw.LoggedContaining("unknown piece kind"));
        tw.world().Destroy(holder);
        tw.Frames(1);
    }
}

TEST(StageSetsTest, APlaceWithoutADescriptionBuildsNothing) {
    TestWorld tw;
    GameObject* holder = tw.world().CreateObject("holder");
    EXPECT_FALSE(BuildStageSet(holder->transform(), std::string("no_such_place")));
    EXPECT_EQ(holder->transform().childCount(), 0);
    EXPECT_TRUE(tw.LoggedContaining("places/no_such_place.json missing"));
}

// Trimming a hidden foot off a shape: only triangles wholly under the cut go, a triangle
// crossing it stays whole, and the vertices are left as they were.
TEST(MeshBuilderTest, DropTrianglesBelowKeepsEveryTriangleThatReachesTheCut) {
    MeshBuilder mb;
    mb.Box({0, 0, 0}, {1, 1, 1}, glm::vec4(1));          // crosses the cut: all kept
    mb.Box({0, -5, 0}, {1, 1, 1}, glm::vec4(1));         // wholly below: dropped
    mb.Box({0, -1.5f, 0}, {1, 0.5f, 1}, glm::vec4(1));   // its top touches y = -1 exactly: kept
    const size_t perBox = mb.data().indices.size() / 3 / 3;  // triangles of one box
    const size_t vertices = mb.vertexCount();
    mb.DropTrianglesBelow(-1.0f);
    const MeshData& d = mb.data();
    EXPECT_EQ(vertices, mb.vertexCount());
    ASSERT_EQ(d.indices.size() % 3, 0u);
    size_t reachingTheCut = 0;
    for (size_t t = 0; t < d.indices.size(); t += 3) {
        float top = -1e9f;
        for (size_t k = 0; k < 3; ++k) top = std::max(top, d.positions[d.indices[t + k]].y);
        EXPECT_GE(top, -1.0f);
        ++reachingTheCut;
    }
    // The first box whole; of the third, all but its bottom face (two triangles at y = -2).
    EXPECT_EQ(2 * perBox - 2, reachingTheCut);
}

}  // namespace
}  // namespace kemora
