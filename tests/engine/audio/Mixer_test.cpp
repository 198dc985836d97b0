// The mixer on the headless device: layering one-shots, stopping, looping, pitch and the record of
// what played.
#include <gtest/gtest.h>

#include "engine/audio/NullAudioDevice.h"

namespace kemora {
namespace {

// Drives a mixer by hand through NullAudioDevice: a test plays constant-valued clips, advances the
// device by a number of seconds and reads the peak of what was mixed. Because the samples are
// constant, levels simply add and multiply, and the expected peaks can be worked out on paper.
// Time moves only through Update, so voice ends and recorded play times don't depend on the
// machine's speed. The fixture gives each test a fresh device, so volumes and voices don't carry
// over.
constexpr int kRate = 44100;

// A clip holding one constant sample value, so mixed levels can be read exactly.
std::shared_ptr<AudioClip> Constant(const std::string& name, double seconds, float value = 0.25f) {
    // The frame count is cut to a whole number: 0.2 s gives 8820 mono samples.
    return AudioClip::FromSamples(name, std::vector<float>(size_t(seconds * kRate), value), 1, kRate);
}

class MixerTest : public ::testing::Test {
protected:
    NullAudioDevice device_{kRate};
    // Bound to the mixer inside device_, so it must stay declared after it: members are
    // initialised in declaration order.
    Mixer& mixer_ = device_.mixer();
};

TEST_F(MixerTest, OneShotsLayerInsteadOfCutting) {
    auto clip = Constant("GET_HEAD", 1.0);
    VoiceId a = mixer_.Play(clip);
    device_.Update(0.1);
    EXPECT_FLOAT_EQ(device_.lastPeak(), 0.25f);
    VoiceId b = mixer_.Play(clip);
    device_.Update(0.1);
    EXPECT_TRUE(mixer_.IsPlaying(a));
    EXPECT_TRUE(mixer_.IsPlaying(b));
    EXPECT_FLOAT_EQ(device_.lastPeak(), 0.5f) << "both sound together";
    EXPECT_NE(a, b);
}

TEST_F(MixerTest, StopEndsOneVoiceAndStopAllEndsEvery) {
    auto clip = Constant("SHOW_MENU", 1.0);
    VoiceId a = mixer_.Play(clip), b = mixer_.Play(clip), c = mixer_.Play(clip, {.volume = 0.5f});
    mixer_.Stop(b);
    device_.Update(0.05);
    EXPECT_TRUE(mixer_.IsPlaying(a));
    EXPECT_FALSE(mixer_.IsPlaying(b));
    // Voice a adds 0.25 and c adds 0.25 * 0.5 = 0.125; b was stopped before the update and adds
    // nothing.
    EXPECT_FLOAT_EQ(device_.lastPeak(), 0.25f + 0.125f);
    mixer_.StopAll();
    device_.Update(0.05);
    EXPECT_FALSE(mixer_.IsPlaying(a));
    EXPECT_FALSE(mixer_.IsPlaying(c));
    EXPECT_EQ(mixer_.activeVoices(), 0);
    EXPECT_EQ(device_.lastPeak(), 0.0f);
}

TEST_F(MixerTest, LoopKeepsPlayingAndOneShotEndsWithItsClip) {
    auto clip = Constant("menu_music", 0.2);
    VoiceId loop = mixer_.Play(clip, {.loop = true});
    VoiceId once = mixer_.Play(clip);
    // One second in all, five times the length of the 0.2 s clip, so the loop has wrapped several
    // times and the one-shot is long over.
    for (int i = 0; i < 60; ++i) device_.Update(1.0 / 60);
    EXPECT_TRUE(mixer_.IsPlaying(loop));
    EXPECT_FALSE(mixer_.IsPlaying(once));
    EXPECT_FLOAT_EQ(device_.lastPeak(), 0.25f);
}

// The menu music is decoded on a worker at start-up and handed to its player at once: its
// voice keeps silent (and alive) until the samples are in, then plays them from the start.
TEST_F(MixerTest, AClipStillDecodingIsSilentUntilItsSamplesArrive) {
    auto pending = AudioClip::Pending("menu_music", kRate);
    EXPECT_EQ(pending->frames(), 0u);
    VoiceId v = mixer_.Play(pending, {.loop = true});
    // Play returns 0 when it refuses a clip, so this shows that a clip without samples is still
    // accepted.
    ASSERT_NE(v, 0u);
    device_.Update(0.1);
    EXPECT_EQ(device_.lastPeak(), 0.0f);
    EXPECT_TRUE(mixer_.IsPlaying(v));
    // Fills the same clip object that the voice already holds, so the voice needs no restart. The
    // source clip is moved from and is not used again.
    pending->Fill(std::move(*Constant("decoded", 0.2)));
    EXPECT_EQ(pending->frames(), size_t(0.2 * kRate));
    device_.Update(0.1);
    EXPECT_FLOAT_EQ(device_.lastPeak(), 0.25f);
    EXPECT_TRUE(mixer_.IsPlaying(v));
}

TEST_F(MixerTest, PitchChangesHowLongAClipPlays) {
    struct Case {
        float pitch;
        double expectedSeconds;
    };
    for (Case c : {Case{1.0f, 0.5}, Case{2.0f, 0.25}, Case{0.5f, 1.0}}) {
        VoiceId v = mixer_.Play(Constant("MINIGAME_FALL", 0.5), {.pitch = c.pitch});
        // Stops 10 ms short of the expected end, and the next update goes 10 ms past it. At pitch
        // 2 the 0.5 s clip should last 0.25 s, so it is checked at 0.24 s and 0.26 s.
        device_.Update(c.expectedSeconds - 0.01);
        EXPECT_TRUE(mixer_.IsPlaying(v)) << "pitch " << c.pitch;
        device_.Update(0.02);
        EXPECT_FALSE(mixer_.IsPlaying(v)) << "pitch " << c.pitch;
    }
    EXPECT_EQ(mixer_.Play(Constant("x", 0.1), {.pitch = 0.0f}), 0u) << "pitch 0 is refused";
}

TEST_F(MixerTest, RecordsEveryPlayWithItsSettingsAndTime) {
    auto talk = Constant("GERL_TALK", 0.1);
    mixer_.Play(talk, {.volume = 0.7f});
    device_.Update(0.5);
    mixer_.Play(talk, {.volume = 1.0f, .pitch = 0.5f});
    // A null clip must leave no record, which is why two plays are expected after three calls.
    mixer_.Play(nullptr);
    ASSERT_EQ(device_.plays().size(), 2u);
    EXPECT_EQ(device_.plays()[0].clip, "GERL_TALK");
    EXPECT_FLOAT_EQ(device_.plays()[0].volume, 0.7f);
    EXPECT_DOUBLE_EQ(device_.plays()[0].time, 0.0);
    EXPECT_FLOAT_EQ(device_.plays()[1].pitch, 0.5f);
    // Play times are read from the device's clock, which the single Update above moved to 0.5.
    EXPECT_DOUBLE_EQ(device_.plays()[1].time, 0.5);
}

TEST_F(MixerTest, MasterVolumeScalesEverything) {
    mixer_.Play(Constant("a", 1.0, 0.4f));
    // Set after Play on purpose: the volume has to reach a voice that is already sounding, 0.4 *
    // 0.5 = 0.2.
    mixer_.SetMasterVolume(0.5f);
    device_.Update(0.05);
    EXPECT_FLOAT_EQ(device_.lastPeak(), 0.2f);
    mixer_.SetMasterVolume(0.0f);
    device_.Update(0.05);
    EXPECT_EQ(device_.lastPeak(), 0.0f);
}

TEST_F(MixerTest, EachGroupsVolumeReachesOnlyItsOwnVoicesAtOnce) {
    for (int bus : {kBusEffects, kBusMusic, kBusVoices}) {
        mixer_.StopAll();
        // Only the group under test is audible. A voice routed to another group would give a peak
        // of 0 instead of 0.4 * 0.5 = 0.2.
        for (int b = 0; b < kBusCount; ++b) mixer_.SetBusVolume(b, b == bus ? 0.5f : 0.0f);
        mixer_.Play(Constant("a", 1.0, 0.4f), {.bus = bus});
        device_.Update(0.05);
        EXPECT_FLOAT_EQ(device_.lastPeak(), 0.2f) << "group " << bus;
        mixer_.SetBusVolume(bus, 0.0f);  // what already sounds follows
        device_.Update(0.05);
        EXPECT_EQ(device_.lastPeak(), 0.0f) << "group " << bus;
    }
}

}  // namespace
}  // namespace kemora
