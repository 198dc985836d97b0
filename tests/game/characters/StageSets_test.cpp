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
#include "game/characters/StageSets.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Gathers the place names used by the level files and turns each one into objects in a world, so a
// level that names a place with no set fails here. The names are read from the content folder at
// run time, so new levels are covered without touching the test. Each set is loaded, built under
// its own holder and destroyed before the next.
std::set<std::string> PlacesOfLevels() {
    std::set<std::string> places;
    for (auto& e : std::filesystem::directory_iterator(ContentDir::File("levels"))) {
        // Searching from position 0 backwards can match only at the front, so files without the
        // prefix are passed over.
        if (e.path().filename().string().rfind("level_", 0) != 0) continue;
        std::ifstream in(e.path());
        // With exceptions off, a broken file gives a discarded value, which is not an object and
        // so adds no place.
        auto doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_object() && doc.contains("place")) places.insert(doc["place"].get<std::string>());
    }
    return places;
}

TEST(StageSetsTest, EveryPlaceOfTheStoryBuildsItsSetBehindTheActors) {
    TestWorld tw;
    std::set<std::string> places = PlacesOfLevels();
    // With no places found the loop below would run zero times and pass; this floor prevents that.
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
            // Sky and ground need a mesh too, but they are free of the depth limit and do not
            // count as pieces.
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
    // The explicit string picks the form that takes a place's name, where the test above passes a
    // set already loaded.
    EXPECT_FALSE(BuildStageSet(holder->transform(), std::string("no_such_place")));
    EXPECT_EQ(holder->transform().childCount(), 0);
    EXPECT_TRUE(tw.LoggedContaining("places/no_such_place.json missing"));
}

}  // namespace
}  // namespace kemora
