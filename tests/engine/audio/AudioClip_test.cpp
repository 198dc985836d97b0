// Decoding real files: a WAV written here, an OGG Vorbis fixture and the game's sound content.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/DataDir.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kemora {
namespace {

// Builds audio files on disk and checks what AudioClip makes of them: resampled length, level,
// name, and a null result for a file that can't be decoded. The WAV writer emits a 44-byte header
// and then mono 16-bit samples, and its stream closes on return, so a test can load the path
// straight away. The last test goes through AudioSystem instead, which hands out a clip before its
// samples exist, so it polls ready() before comparing.
void WriteWav16(const std::string& path, const std::vector<std::int16_t>& samples, int rate) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    auto bytes = std::uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 header bytes plus the data. For 22050
    // samples that is 36 + 44100 = 44136.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(std::uint32_t(rate));
    // Bytes per second, at two bytes for each mono sample: 22050 gives 44100.
    u32(std::uint32_t(rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

TEST(AudioClip, LoadsWavAndResamplesToTheMixerRate) {
    auto path = (std::filesystem::temp_directory_path() / "kemora_clip_test.wav").string();
    WriteWav16(path, std::vector<std::int16_t>(22050, 16384), 22050);  // 1 s at half scale
    auto clip = AudioClip::Load(path, 44100);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "kemora_clip_test");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->sampleRate(), 44100);
    EXPECT_NEAR(clip->length(), 1.0, 0.01);
    // 16384 / 32768 = 0.5. The middle frame is read so that the resampler's edges play no part.
    EXPECT_NEAR(clip->sample(clip->frames() / 2), 0.5f, 0.01f);
}

TEST(AudioClip, LoadsOggVorbis) {
    auto clip = AudioClip::Load(std::string(KEMORA_TEST_DIR) + "/engine/audio/data/tone.ogg", 44100);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "tone");
    EXPECT_NEAR(clip->length(), 0.5, 0.01);
    float peak = 0;
    for (size_t i = 0; i < clip->frames(); ++i) peak = std::max(peak, std::abs(clip->sample(i)));
    EXPECT_NEAR(peak, 0.5f, 0.05f) << "a 440 Hz sine at half volume";
}

TEST(AudioClip, MissingOrBrokenFileGivesNone) {
    EXPECT_EQ(AudioClip::Load("/nonexistent/x.wav", 44100), nullptr);
    auto path = (std::filesystem::temp_directory_path() / "kemora_broken.wav").string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Load opens the file.
    std::ofstream(path) << "not a sound";
    EXPECT_EQ(AudioClip::Load(path, 44100), nullptr);
}

TEST(AudioClip, EveryGameSoundDecodes) {
    struct Expect {
        const char* name;
        double minSeconds, maxSeconds;
    };
    // Each row gives the shortest and longest accepted duration in seconds, so a sound can be
    // re-edited within its window without touching the test.
    const Expect sounds[] = {
        {"SHOW_MENU", 0.1, 1.5},      {"SHOW_HEAD", 0.2, 2.0},        {"GET_HEAD", 0.1, 1.5},
        {"SHOW_SCORE_HEAD", 0.1, 1.5}, {"SHOW_SCORE_ZE", 0.8, 4.0},   {"SHOW_SCORE_VOTAY", 1.5, 5.0},
        {"SHOW_SCORE_FALSE", 0.5, 3.0}, {"MINIGAME_FALL", 0.2, 1.5},  {"MINIGAME_GET_POINT", 0.05, 1.0},
        {"GERL_TALK", 0.03, 0.4},     {"Boy_TALK", 0.03, 0.4},        {"Boy_TALK1", 0.03, 0.4},
        {"menu_music", 18.0, 32.0},
    };
    for (const Expect& e : sounds) {
        auto clip = AudioClip::Load(std::string(KEMORA_CONTENT_DIR) + "/sounds/" + e.name + ".wav", 44100);
        ASSERT_NE(clip, nullptr) << e.name;
        EXPECT_EQ(clip->name(), e.name);
        EXPECT_GE(clip->length(), e.minSeconds) << e.name;
        EXPECT_LE(clip->length(), e.maxSeconds) << e.name;
        float peak = 0;
        // Samples are indexed across channels, so the count is frames times channels; frames alone
        // would leave part of a stereo sound unread.
        for (size_t i = 0; i < clip->frames() * size_t(clip->channels()); ++i)
            peak = std::max(peak, std::abs(clip->sample(i)));
        EXPECT_GT(peak, 0.1f) << e.name << " is audible";
        EXPECT_LE(peak, 1.0f) << e.name;
    }
}

// Preloading decodes on a worker: the clip handed out at once ends up with exactly the samples
// a load on the main thread gives.
TEST(AudioClip, APreloadedClipGetsTheSameSamplesAsALoad) {
    NullAudioDevice device(44100);
    AudioSystem::SetDevice(&device);
    AudioSystem::ClearClips();
    AudioSystem::Preload("SHOW_SCORE_VOTAY");
    auto clip = AudioSystem::Clip("SHOW_SCORE_VOTAY");
    ASSERT_NE(clip, nullptr);
    // Waits at most 1000 * 5 ms = 5 s, so a worker that never finishes fails the next assertion
    // instead of hanging the run.
    for (int i = 0; i < 1000 && !clip->ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(clip->ready());
    auto direct = AudioClip::Load(ContentDir::File("sounds/SHOW_SCORE_VOTAY.wav"), 44100);
    ASSERT_NE(direct, nullptr);
    // Must hold before std::equal below, which takes its length from the direct clip and has no
    // bound of its own for the preloaded one.
    ASSERT_EQ(clip->frames(), direct->frames());
    ASSERT_NE(clip->pcm16(), nullptr);
    EXPECT_TRUE(std::equal(direct->pcm16(), direct->pcm16() + direct->frames(), clip->pcm16()));
    AudioSystem::ClearClips();
    // The device is a local of this test, so the static system has to let go of its pointer before
    // the test returns.
    AudioSystem::SetDevice(nullptr);
}

}  // namespace
}  // namespace kemora
