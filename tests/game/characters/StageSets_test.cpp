// Every place a level names has a stage set that builds a sky, a ground and its pieces, all
// behind the actors; a missing place builds nothing and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/DataDir.h"
#include "engine/core/World.h"
#include "engine/platform/NullRenderer.h"
#include "engine/platform/TextRenderer.h"
#include "engine/render/Camera.h"
#include "engine/draw/SceneRenderer.h"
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

// What a place's time of day does to the light the actors are drawn in: night is dimmer and
// bluer than day, sunset warmer and from the side; a place may set its own; an unknown time is
// an error the checker names.
TEST(StageSetsTest, APlacesTimeOfDayLightsTheScene) {
    TestWorld tw;
    NullRenderer renderer;
    std::unique_ptr<TextRenderer> text = TextRenderer::Create(renderer);
    SceneRenderer scene(tw.world(), renderer, text.get());
    GameObject* camObject = tw.world().CreateObject("Main Camera");
    camObject->tag = "MainCamera";
    camObject->transform().localPosition = {0, 1, -10};
    camObject->AddComponent<Camera>();
    auto drawnLight = [&](const std::string& json) {
        std::vector<ContentFault> faults;
        std::optional<StageSet> set = ReadStageSet(json, "test", faults);
        EXPECT_TRUE(set) << (faults.empty() ? "" : faults[0].Line());
        GameObject* holder = tw.world().CreateObject("holder");
        BuildStageSet(holder->transform(), *set);
        tw.Frames(1);
        Light light = renderer.frame().views.at(0).light;
        tw.world().Destroy(holder);
        tw.Frames(1);
        return light;
    };
    auto brightness = [](const Light& l) { return l.color.r + l.color.g + l.color.b + l.ambient.r + l.ambient.g + l.ambient.b; };
    Light day = drawnLight(R"({"time": "day", "pieces": []})");
    Light night = drawnLight(R"({"time": "night", "pieces": []})");
    Light sunset = drawnLight(R"({"time": "sunset", "pieces": []})");
    EXPECT_LT(brightness(night), 0.75f * brightness(day));
    EXPECT_GT(night.ambient.b, night.ambient.r + 0.08f);  // a blue night around the actors
    EXPECT_GT(sunset.color.r, sunset.color.b + 0.3f);
    // The sunset key comes from the side (the painted sun's), not from behind the camera.
    EXPECT_GT(std::abs(sunset.direction.x), std::abs(day.direction.x) + 0.2f);
    // With no set on stage the defaults light the scene (day's).
    tw.Frames(1);
    EXPECT_FLOAT_EQ(renderer.frame().views.at(0).light.color.r, day.color.r);

    Light own = drawnLight(R"({"time": "night", "light": {"key": "#FF0000", "from": [0, -1, 0]}, "pieces": []})");
    EXPECT_FLOAT_EQ(own.color.r, 1.0f);
    EXPECT_FLOAT_EQ(own.color.g, 0.0f);
    EXPECT_FLOAT_EQ(own.ambient.b, night.ambient.b);  // the time's ambient stays
    EXPECT_NEAR(own.direction.y, -1.0f, 1e-5f);

    struct Bad {
        const char* json;
        const char* says;
    };
    for (const Bad& b : {Bad{R"({"time": "midnight"})", "is not a time of day"},
                         Bad{R"({"light": {"from": [0, 0, 0]}})", "must not be all zero"},
                         Bad{R"({"light": {"from": [1, 2]}})", "three numbers"},
                         Bad{R"({"light": {"key": 3}})", "a colour must be a text"}}) {
        std::vector<ContentFault> faults;
        EXPECT_FALSE(ReadStageSet(b.json, "test", faults)) << b.json;
        ASSERT_FALSE(faults.empty()) << b.json;
        EXPECT_NE(faults[0].Line().find(b.says), std::string::npos) << faults[0].Line();
    }
}

}  // namespace
}  // namespace kemora
