// The director as a level timeline meets it: marker firing per pass, muting read at graph
// build, jumps, the end of the asset, activation and transform tracks.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/timeline/PlayableDirector.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// Drives a PlayableDirector through simulated time in a small test world and checks which markers
// fire, where its time stands and what its tracks did to scene objects. The rig ties one director
// to a ten-second asset and appends the operation of each fired marker to a list. Tests add
// tracks, call Play, advance the world with Step or Frames, and compare the list with the expected
// order. Track changes made after Play count only after a Stop and another Play.
struct DirectorRig {
    TestWorld tw;
    PlayableDirector* d = nullptr;
    std::vector<std::string> fired;
    std::shared_ptr<TimelineAsset> asset = std::make_shared<TimelineAsset>();

    DirectorRig() {
        GameObject* root = tw.world().CreateObject("Level");
        d = tw.world().CreateObject("Director", &root->transform())->AddComponent<PlayableDirector>();
        d->bindingRoot = root;
        d->playableAsset = asset;
        d->markerReceiver = [this](const TimelineMarker& m) { fired.push_back(m.operation); };
        asset->duration = 10;
    }
    // With nullptr the track sits at the top level of the asset, where soloing a group does not
    // silence it. Markers are stored in the order given, so a test can pass them unsorted; the
    // returned reference lets it change muted later.
    TrackAsset& Markers(TrackAsset* group, std::vector<std::pair<double, std::string>> ms) {
        TrackAsset& t = group ? group->AddChild(TrackType::Marker, "m") : asset->AddTrack(TrackType::Marker, "m");
        for (auto& [time, op] : ms) t.markers.push_back({time, op, {}});
        return t;
    }
};

TEST(PlayableDirector, MarkersFireOncePerPassInTimeOrderAndNotWhenMuted) {
    DirectorRig r;
    r.Markers(nullptr, {{0.0, "start"}, {2.0, "b"}, {1.0, "a"}});
    TrackAsset& group = r.asset->AddTrack(TrackType::Group, "branch");
    TrackAsset& inGroup = r.Markers(&group, {{1.5, "grouped"}});
    inGroup.muted = true;
    r.d->Play();
    r.tw.Step(3.0);
    EXPECT_EQ(r.fired, (std::vector<std::string>{"start", "a", "b"}));
    // Unmuting reaches playback only when the graph is built again.
    inGroup.muted = false;
    // The jump back opens a new pass: 0.5 plus 1.5 brings playback to 2.0, the time of "b".
    r.d->SetTime(0.5);
    r.tw.Step(1.5);
    EXPECT_EQ(r.fired.back(), "b");
    r.d->Stop();
    EXPECT_EQ(r.d->time(), 0.0);
    // Stop has reset the time to 0, so the start point must be set after it. Playing from 1.2 to
    // 1.7 crosses 1.5 but not 2.0, which makes "grouped" the last entry.
    r.d->SetTime(1.2);
    r.d->Play();
    r.tw.Step(0.5);
    EXPECT_EQ(r.fired.back(), "grouped");
}

TEST(PlayableDirector, AMarkerExactlyOnAFrameBoundaryFiresOnce) {
    DirectorRig r;
    r.Markers(nullptr, {{0.5, "edge"}, {1.0, "later"}});
    r.d->Play();
    const double step = 1.0 / 16.0;  // exact in binary: the eighth frame ends at 0.5 exactly
    r.tw.Frames(8, step);
    EXPECT_EQ(r.fired, (std::vector<std::string>{"edge"}));
    r.tw.Frames(1, step);  // the next pass starts on the marker: it does not fire again
    EXPECT_EQ(r.fired, (std::vector<std::string>{"edge"}));
    // Nine frames have reached 0.5625. Frame sixteen ends at exactly 1.0 and frame seventeen at
    // 1.0625, so "later" meets both sides of its boundary too.
    r.tw.Frames(8, step);
    EXPECT_EQ(r.fired, (std::vector<std::string>{"edge", "later"}));
}

TEST(PlayableDirector, SoloGroupPlaysOnlyThatGroupOnceTheGraphIsBuilt) {
    DirectorRig r;
    TrackAsset& one = r.asset->AddTrack(TrackType::Group, "one");
    // The reference one is used again after more tracks are added, so the asset must keep existing
    // tracks at a fixed address.
    TrackAsset& two = r.asset->AddTrack(TrackType::Group, "two");
    r.Markers(&one, {{0.5, "one"}});
    r.Markers(&two, {{0.5, "two"}});
    r.Markers(nullptr, {{0.5, "always"}});
    EXPECT_FALSE(r.asset->SoloGroup("three"));
    EXPECT_FALSE(one.children()[0]->muted);  // an unknown group changes nothing
    ASSERT_TRUE(r.asset->SoloGroup("two"));
    r.d->Play();
    r.tw.Step(1.0);
    // Both markers sit at 0.5, so their order follows the tracks: the group was added before the
    // top-level track.
    EXPECT_EQ(r.fired, (std::vector<std::string>{"two", "always"}));
    // Soloing another group must also unmute that group's tracks, which the previous solo had
    // muted.
    ASSERT_TRUE(r.asset->SoloGroup("one"));
    r.d->Stop();
    r.d->Play();
    r.tw.Step(1.0);
    EXPECT_EQ(r.fired, (std::vector<std::string>{"two", "always", "one", "always"}));
}

TEST(PlayableDirector, JumpsSkipMarkersAndTheEndHoldsTheLastFrame) {
    DirectorRig r;
    r.Markers(nullptr, {{1.0, "a"}, {5.0, "b"}, {9.99, "end"}});
    r.d->Play();
    r.d->SetTime(6.0);
    // 6 + 5 would be 11, past the asset's 10 s, so time stops at 10 while the marker at 9.99 still
    // fires on the way.
    r.tw.Step(5.0);
    EXPECT_EQ(r.fired, (std::vector<std::string>{"end"}));
    EXPECT_DOUBLE_EQ(r.d->time(), 10.0);
    EXPECT_EQ(r.d->state(), PlayState::Playing);
    r.tw.Step(1.0);
    EXPECT_EQ(r.fired.size(), 1u);
}

TEST(PlayableDirector, PausedOrDisabledStandsStill) {
    DirectorRig r;
    r.Markers(nullptr, {{1.0, "a"}});
    r.d->Play();
    r.tw.Step(0.5);
    r.d->Pause();
    double held = r.d->time();
    r.tw.Step(1.0);
    EXPECT_EQ(r.d->time(), held);
    r.d->Resume();
    // Resumed first, so that only the disabled component, not the pause, holds the time here.
    r.d->SetEnabled(false);
    r.tw.Step(1.0);
    EXPECT_EQ(r.d->time(), held);
    EXPECT_TRUE(r.fired.empty());
    r.d->SetEnabled(true);
    r.tw.Step(1.0);
    EXPECT_EQ(r.fired, (std::vector<std::string>{"a"}));
}

TEST(PlayableDirector, AMarkerThatRestartsTheDirectorEndsThatStepsFiring) {
    DirectorRig r;
    // The second marker lies 0.001 s after the first, so a 0.1 s frame that reaches "jump" can
    // cover both; the restart must drop the rest of that frame's markers.
    r.Markers(nullptr, {{1.0, "jump"}, {1.001, "skipped"}, {3.0, "after"}});
    r.d->markerReceiver = [&](const TimelineMarker& m) {
        r.fired.push_back(m.operation);
        if (m.operation == "jump") {
            r.d->Stop();
            // Has to follow Stop, which sets the time to 0. About 0.9 s of the step remain, taking
            // playback from 2.5 to about 3.4, past "after".
            r.d->SetTime(2.5);
            r.d->Play();
        }
    };
    r.d->Play();
    r.tw.Step(2.0, 0.1);
    EXPECT_EQ(r.fired, (std::vector<std::string>{"jump", "after"}));
}

TEST(PlayableDirector, ActivationDrivesObjectsWhileTheGraphExists) {
    DirectorRig r;
    GameObject* prop = r.tw.world().CreateObject("umbrella", &r.d->bindingRoot->transform(), false);
    TrackAsset& t = r.asset->AddTrack(TrackType::Activation, "a");
    t.binding = "umbrella";
    // Starts at 1 s and lasts 2 s, so the object is active from 1 to 3.
    t.clips.push_back({1.0, 2.0, {}, {}, {}, {}});
    r.d->Play();
    r.tw.Step(0.5);
    EXPECT_FALSE(prop->activeSelf());
    r.tw.Step(1.0);
    EXPECT_TRUE(prop->activeSelf());
    r.d->Pause();
    // Unpaused, this would move time from 1.5 to 4.5, beyond the clip's end, and switch the object
    // off.
    r.tw.Step(3.0);
    EXPECT_TRUE(prop->activeSelf());  // paused: held as evaluated
    r.d->Stop();
    EXPECT_TRUE(prop->activeSelf());  // stopped: left as it was
}

TEST(PlayableDirector, TransformTracksEaseFromTheRestValueAndStartMidwayCorrectly) {
    DirectorRig r;
    // Created without a parent, outside bindingRoot, yet the track must still find it by name.
    GameObject* cam = r.tw.world().CreateObject("Main Camera");
    cam->AddComponent<Camera>()->orthographicSize = 4;
    TrackAsset& t = r.asset->AddTrack(TrackType::Transform, "cam");
    t.binding = "Main Camera";
    t.restPosition = glm::vec3(0, 0, -10);
    t.restSize = 4.0f;
    TimelineClip c1{2.0, 2.0, {}, {}, glm::vec3(4, 2, -10), 6.0f};
    t.clips.push_back(c1);
    // Started at 3 s (as a level entered midway): half way through the ease.
    r.d->SetTime(3.0);
    r.d->Play();
    // No frame has run since Play, so Play itself must evaluate the tracks. Half way from x 0 to 4
    // is 2, and from size 4 to 6 is 5.
    EXPECT_NEAR(cam->transform().localPosition.x, 2.0f, 1e-4);
    EXPECT_NEAR(cam->GetComponent<Camera>()->orthographicSize, 5.0f, 1e-4);
    // Time reaches 5, past the clip's end at 4, and the target value stays in place.
    r.tw.Step(2.0);
    EXPECT_NEAR(cam->transform().localPosition.y, 2.0f, 1e-4);
}

}  // namespace
}  // namespace kemora
