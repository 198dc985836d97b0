// The speech layer: what reaches the synthesiser (markup never read out, white space made
// plain, nothing said while self-voicing is off), espeak-ng speaking a Vietnamese line into a
// real WAV file, and the espeak backend's sound playing on the mixer's voices group until it is
// cancelled.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Localization.h"
#include "engine/services/EspeakSpeech.h"
#include "engine/services/Speech.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

// The backend a test speaks to, given back to the speech layer's default afterwards.
struct RecordingScope {
    RecordingSpeech* rec;
    explicit RecordingScope(bool on) {
        auto r = std::make_unique<RecordingSpeech>();
        rec = r.get();
        Speech::SetBackend(std::move(r));
        Speech::SetEnabled(on);
    }
    ~RecordingScope() {
        Speech::SetEnabled(false);
        Speech::SetBackend(nullptr);
    }
};

TEST(Speech, TheWordsSentAreTheTextShownWithoutMarkupInTheCurrentLanguage) {
    TestWorld tw;
    struct Case {
        std::string shown, said;
    } cases[] = {
        {"Chào em", "Chào em"},
        {"<color=#E59FCD>Anh</color> đến rồi", "Anh đến rồi"},
        {"<b>Hai</b>\n  dòng\tchữ ", "Hai dòng chữ"},
        {"   ", ""},
        {"<b></b>", ""},
    };
    RecordingScope scope(true);
    for (const Case& c : cases) {
        scope.rec->said.clear();
        Speech::Say(c.shown, Speech::kInterrupt);
        if (c.said.empty()) {
            EXPECT_TRUE(scope.rec->said.empty()) << c.shown;
            continue;
        }
        ASSERT_EQ(scope.rec->said.size(), 1u) << c.shown;
        EXPECT_EQ(scope.rec->said[0].text, c.said);
        EXPECT_EQ(scope.rec->said[0].language, "vi");
        EXPECT_TRUE(scope.rec->said[0].interrupt);
    }
    ASSERT_TRUE(Localization::SetLanguage("English"));
    scope.rec->said.clear();
    Speech::Say("Hello", Speech::kQueue);
    ASSERT_EQ(scope.rec->said.size(), 1u);
    EXPECT_EQ(scope.rec->said[0].language, "en");
    EXPECT_FALSE(scope.rec->said[0].interrupt);
    Localization::SetLanguage("Vietnamese");
    // The voices volume under the master volume goes with the words (the browser needs it).
    AudioSystem::mixer().SetBusVolume(kBusVoices, 0.5f);
    scope.rec->said.clear();
    Speech::Say("Nhỏ", Speech::kQueue);
    ASSERT_EQ(scope.rec->said.size(), 1u);
    EXPECT_FLOAT_EQ(scope.rec->said[0].volume, 0.5f * AudioSystem::mixer().masterVolume());
    AudioSystem::mixer().SetBusVolume(kBusVoices, 1.0f);
    // Off, nothing is said and a busy backend does not hold anyone.
    Speech::SetEnabled(false);
    scope.rec->said.clear();
    scope.rec->speaking = true;
    Speech::Say("Im lặng", Speech::kInterrupt);
    EXPECT_TRUE(scope.rec->said.empty());
    EXPECT_FALSE(Speech::Busy());
    EXPECT_GE(scope.rec->cancels, 1);  // turning it off stopped what was being said
}

// Little-endian 16-bit mono WAV.
void WriteWav(const std::string& path, const std::vector<std::int16_t>& s, int rate) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = std::uint32_t(s.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate * 2));
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(s.data()), std::streamsize(bytes));
}

double Rms(const AudioClip& c) {
    double sum = 0;
    const size_t n = c.frames() * size_t(c.channels());
    for (size_t i = 0; i < n; ++i) sum += double(c.sample(i)) * c.sample(i);
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

TEST(Speech, EspeakSpeaksAVietnameseLineIntoAWavFile) {
    const std::string line = "Chào em, hôm nay trời đẹp quá, mình đi dạo nhé?";
    std::vector<std::int16_t> vi, en;
    int rate = 0;
    std::string why;
    ASSERT_TRUE(EspeakSynthesize(line, "vi", vi, rate, why)) << why;
    ASSERT_TRUE(EspeakSynthesize(line, "en", en, rate, why)) << why;
    ASSERT_GT(rate, 8000);
    // Written and read back through the game's own WAV reader: a real, audible file of a
    // sentence's length.
    const std::string path = (std::filesystem::current_path() / "speech-vi-line.wav").string();
    WriteWav(path, vi, rate);
    auto clip = AudioClip::Load(path, rate);
    ASSERT_TRUE(clip) << path;
    EXPECT_GT(clip->length(), 1.0);
    EXPECT_LT(clip->length(), 15.0);
    EXPECT_GT(Rms(*clip), 0.01);
    // The Vietnamese voice is not the English one reading the same letters.
    EXPECT_NE(vi, en);
    // A language espeak-ng does not have is refused with a reason, not spoken as something else.
    std::vector<std::int16_t> none;
    EXPECT_FALSE(EspeakSynthesize(line, "xx-nothing", none, rate, why));
    EXPECT_NE(why.find("xx-nothing"), std::string::npos);
}

TEST(Speech, TheEspeakBackendPlaysOnTheVoicesGroupAndStopsWhenCancelled) {
    NullAudioDevice device(8000);
    AudioSystem::SetDevice(&device);
    auto backend = MakeEspeakSpeech();
    ASSERT_TRUE(backend);
    backend->Speak("Xin chào", "vi", 1.0f, true);
    EXPECT_TRUE(backend->Busy());
    std::vector<int> buses;
    device.mixer().SetPlayListener([&](const AudioClip& c, const PlayOptions& o) {
        if (c.name() == "SPEECH") buses.push_back(o.bus);
    });
    // The synthesis runs on its own thread: poll as the frame would until its sound starts.
    for (int i = 0; i < 2000 && buses.empty(); ++i) {
        backend->Poll();
        if (buses.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(buses.size(), 1u);
    EXPECT_EQ(buses[0], kBusVoices);
    EXPECT_TRUE(backend->Busy());
    device.Update(0.05);
    EXPECT_GT(device.lastPeak(), 0.0f);  // it sounds
    // A second utterance waits behind the first; a cancel drops both at once.
    backend->Speak("Tạm biệt", "vi", 1.0f, false);
    backend->Cancel();
    EXPECT_FALSE(backend->Busy());
    device.Update(0.05);
    EXPECT_EQ(device.lastPeak(), 0.0f);
    device.mixer().SetPlayListener(nullptr);
    backend.reset();
    AudioSystem::SetDevice(nullptr);
}

}  // namespace
}  // namespace kemora
