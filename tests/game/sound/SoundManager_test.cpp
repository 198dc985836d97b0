// The sound manager on the recording null device: the pool's round-robin slots, lookups by
// exact name, the sound switch and the menu music, stopping, and survival across scene loads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/World.h"
#include "game/progress/KemoraData.h"
#include "game/sound/MusicFade.h"
#include "game/sound/SoundManager.h"
#include "game/sound/SoundVolumes.h"
#include "game/story/UImanager.h"
#include "game/story/Services.h"
#include "scenes/Options.h"
#include "scenes/Scenes.h"
#include "scenes/menu/SoundSetup.h"
#include "tests/support/TestWorld.h"

namespace kemora {
namespace {

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioSystem::SetDevice(&device_);
        world().RegisterScene(0, "MainMenu", [](World& w) { AddSoundManager(w); });
        world().RegisterScene(1, "GamePlay", [](World&) {});
        world().LoadSceneNow(0);
        tw_.Frames(1);  // the manager starts: the pool is made
        manager_ = SoundManager::instance.get();
        ASSERT_NE(manager_, nullptr);
        // A long clip (5 s of a quiet tone), to hear whether a later play on the slot cuts it.
        std::vector<float> tone(size_t(device_.sampleRate()) * 5);
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.2f * std::sin(float(i) * 0.05f);
        manager_->fxSoundsUI.push_back(
            {"LONG", AudioClip::FromSamples("LONG", std::move(tone), 1, device_.sampleRate())});
        manager_->audioSourceBG->Stop();  // the menu music started with the scene
        device_.ClearPlays();
    }
    void TearDown() override { AudioSystem::SetDevice(nullptr); }

    World& world() { return tw_.world(); }
    AudioSource& Slot(int i) { return *manager_->listSoundData[size_t(i)].get(); }
    int Plays(const std::string& clip) const {
        int n = 0;
        for (const PlayRecord& p : device_.plays()) n += p.clip == clip;
        return n;
    }

    NullAudioDevice device_;
    TestWorld tw_;
    SoundManager* manager_ = nullptr;
};

TEST_F(SoundManagerTest, PoolHasFiftyDisabledCopiesOfTheTemplateUnderTheParent) {
    ASSERT_EQ(manager_->listSoundData.size(), 50u);
    GameObject* parent = manager_->audiTranform.get();
    for (auto& p : manager_->listSoundData) {
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->enabled());
        EXPECT_EQ(p->transform().parent(), &parent->transform());
        EXPECT_EQ(p->volume(), manager_->audioSourceData->volume());
    }
}

TEST_F(SoundManagerTest, FiftyFirstPlayReusesSlotZeroAndLayersOverIt) {
    manager_->PlaySFXUI("LONG");
    EXPECT_TRUE(Slot(0).enabled());
    for (int i = 0; i < 49; ++i) manager_->PlaySFXUI("GERL_TALK");
    EXPECT_EQ(manager_->nextSlot(), 0);
    manager_->PlaySFXUI("Boy_TALK");  // the 51st
    EXPECT_EQ(manager_->nextSlot(), 1);
    EXPECT_EQ(device_.plays().size(), 51u);
    device_.Update(0.05);
    // Slot 0 sounds both: the long clip was not cut by the new one-shot.
    EXPECT_EQ(AudioSystem::mixer().activeVoices(), 51);
    EXPECT_EQ(device_.plays().back().clip, "Boy_TALK");
    Slot(0).Stop();
    EXPECT_EQ(AudioSystem::mixer().activeVoices(), 49);
}

TEST_F(SoundManagerTest, UnknownOrMiscasedNameWarnsAndLeavesTheSlotAlone) {
    manager_->PlaySFXUI("GET_HEAD");
    for (const char* bad : {"boy_talk", "BOY_TALK", "Boy_TALK ", "nope"}) {
        manager_->PlaySFXUI(bad);
        EXPECT_TRUE(tw_.Logged(std::string("Sound: ") + bad + " not found!")) << bad;
        EXPECT_EQ(manager_->nextSlot(), 1) << bad;
    }
    EXPECT_FALSE(Slot(1).enabled());
    manager_->PlaySFXUI("Boy_TALK");
    EXPECT_TRUE(Slot(1).isPlaying());  // the next good play takes the slot the failures left
    EXPECT_EQ(device_.plays().size(), 2u);
}

TEST_F(SoundManagerTest, SoundOffPlaysOnMutedPlayersAndSwitchingOnRestoresVolumeAtOnce) {
    manager_->SetBGsound(false);
    EXPECT_FALSE(manager_->audioSourceBG->isPlaying());
    manager_->PlaySFXUI("LONG");
    ASSERT_EQ(device_.plays().size(), 1u);
    EXPECT_EQ(device_.plays()[0].volume, 0.0f);
    device_.Update(0.05);
    EXPECT_EQ(device_.lastPeak(), 0.0f);

    manager_->SetBGsound(true);  // in "MainMenu": the music starts again
    for (auto& p : manager_->listSoundData) EXPECT_EQ(p->volume(), 1.0f);
    EXPECT_EQ(Plays("menu_music"), 1);
    EXPECT_TRUE(manager_->audioSourceBG->isPlaying());
    manager_->audioSourceBG->Stop();
    device_.Update(0.05);
    EXPECT_GT(device_.lastPeak(), 0.0f);  // the muted one-shot that still sounds is heard now
}

TEST_F(SoundManagerTest, ManagerSurvivesTheLevelSceneWhereSwitchingOnLeavesTheMusicOff) {
    world().LoadScene(1);
    tw_.Frames(2);
    ASSERT_EQ(world().activeSceneName(), "GamePlay");
    ASSERT_EQ(SoundManager::instance.get(), manager_);
    manager_->SetBGsound(false);
    manager_->SetBGsound(true);
    EXPECT_EQ(Plays("menu_music"), 0);
    EXPECT_EQ(Slot(0).volume(), 1.0f);

    // Back in the menu, the scene's new manager gives way to the one that lived on, whose
    // music comes back by itself; the switch then restarts it.
    world().LoadScene(0);
    tw_.Frames(2);
    EXPECT_EQ(SoundManager::instance.get(), manager_);
    EXPECT_EQ(world().FindObjectsOfType<SoundManager>().size(), 1u);
    EXPECT_EQ(Plays("menu_music"), 1);
    EXPECT_TRUE(manager_->audioSourceBG->isPlaying());
    manager_->SetBGsound(true);
    EXPECT_EQ(Plays("menu_music"), 2);
}

TEST_F(SoundManagerTest, StopUiSilencesEveryPoolPlayerWhateverListItsClipCameFrom) {
    GameObject* thrower = world().CreateObject("Thrower");
    manager_->PlaySFXUI("LONG");
    manager_->PlaySFX("SHOW_SCORE_VOTAY", thrower, false);
    manager_->PlaySFXIteam("GET_HEAD", thrower);
    manager_->PlaySFXWithData(AudioSystem::Clip("SHOW_SCORE_ZE"), thrower, true);
    manager_->audioSourceBG->Stop();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Slot(i).isPlaying()) << i;
    manager_->StopUi();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Slot(i).isPlaying()) << i;
    device_.Update(0.05);
    EXPECT_EQ(device_.lastPeak(), 0.0f);
}

TEST_F(SoundManagerTest, PositionalPlaysSetBlendPitchAndLabelTheirPlayer) {
    GameObject* root = world().CreateObject("Dino");
    GameObject* post = world().CreateObject("Foot", &root->transform());
    world().mutableTime().timeScale = 1.5f;
    manager_->PlaySFX("MINIGAME_FALL", post, true);
    EXPECT_EQ(Slot(0).spatialBlend, 1.0f);
    EXPECT_EQ(Slot(0).pitch(), 0.5f);
    EXPECT_EQ(Slot(0).gameObject().name, "DinoPlay MINIGAME_FALL");
    manager_->PlaySFXIteam("GET_HEAD", post);  // pitch left as the player had it
    EXPECT_EQ(Slot(1).pitch(), 1.0f);
    manager_->PlaySFXWithData(AudioSystem::Clip("GET_HEAD"), post, false);
    EXPECT_EQ(Slot(2).gameObject().name, "DinoPlay SoundManager");
    manager_->PlaySFXWithData(nullptr, post, false);  // no clip: nothing, the slot stays
    EXPECT_EQ(manager_->nextSlot(), 3);
    world().mutableTime().timeScale = 1.0f;
    manager_->PlaySFXUI("SHOW_MENU");
    EXPECT_EQ(Slot(3).spatialBlend, 0.0f);
    EXPECT_EQ(device_.plays()[0].pitch, 0.5f);
}

TEST(SoundManagerSetupTest, EveryGameSoundIsInTheUiListAndAPlayBeforeThePoolIsIgnored) {
    NullAudioDevice device;
    AudioSystem::SetDevice(&device);
    {
        TestWorld tw;
        SoundManager* m = AddSoundManager(tw.world());
        m->PlaySFXUI("SHOW_MENU");  // not started yet: no pool
        EXPECT_TRUE(device.plays().empty());
        tw.Frames(1);
        for (const char* name : kGameSoundNames) {
            m->PlaySFXUI(name);
            EXPECT_FALSE(tw.LoggedContaining(std::string(name) + " not found")) << name;
        }
        int effects = 0;
        for (const PlayRecord& p : device.plays()) effects += p.clip != "menu_music";
        EXPECT_EQ(effects, 12);
    }
    AudioSystem::SetDevice(nullptr);
}

}  // namespace
}  // namespace kemora

namespace kemora {
namespace {

TEST(MusicFade, TheMenuMusicRisesFromSilenceAndALevelStartLetsItSinkThenStop) {
    NullAudioDevice device;
    AudioSystem::SetDevice(&device);
    {
        TestWorld tw;
        tw.world().RegisterScene(0, "MainMenu", [](World& w) { AddSoundManager(w); });
        tw.world().LoadSceneNow(0);
        tw.Frames(1);
        AudioSource& bg = *SoundManager::instance->audioSourceBG;
        ASSERT_TRUE(bg.isPlaying());
        struct Step {
            double after;  // seconds since the last step
            float low, high;
            bool playing;
        };
        // In: 0 -> 0.6 over 0.8 s.
        EXPECT_LT(bg.volume(), 0.05f);
        for (Step s : {Step{0.4, 0.25f, 0.35f, true}, Step{0.5, 0.6f, 0.6f, true}}) {
            tw.Step(s.after);
            EXPECT_GE(bg.volume(), s.low);
            EXPECT_LE(bg.volume(), s.high);
        }
        // Out (as a level starts): still heard at half volume, then stopped with its volume back.
        Services::StopBackgroundMusic();
        for (Step s : {Step{0.4, 0.25f, 0.35f, true}, Step{0.5, 0.6f, 0.6f, false}}) {
            tw.Step(s.after);
            EXPECT_EQ(bg.isPlaying(), s.playing);
            EXPECT_GE(bg.volume(), s.low);
            EXPECT_LE(bg.volume(), s.high);
        }
    }
    AudioSystem::SetDevice(nullptr);
}

}  // namespace
}  // namespace kemora

namespace kemora {
namespace {

// The game's scenes in `tw`, the sound on, the menu built and 1.5 s played: its live sound manager.
SoundManager* AtTheMenu(TestWorld& tw, const Options& options) {
    RegisterScenes(tw.world(), options);
    KemoraData::SetSound(true);
    tw.world().LoadSceneNow(kMenuScene);
    tw.Step(1.5);
    return SoundManager::instance.get();
}

// Home from a level in the real scenes: the level's start let the menu music sink and stop;
// the menu coming back brings it up again from silence over the fade time, on the real mixer,
// at the music group's volume, and not at all with the sound switched off.
TEST(MusicFade, BackHomeFromALevelTheMenuMusicRisesAgainAtTheMusicGroupsVolume) {
    struct Case {
        bool soundOn;
        int musicPercent;
    };
    for (Case c : {Case{true, 100}, Case{true, 50}, Case{false, 100}}) {
        SCOPED_TRACE(std::string(c.soundOn ? "sound on, " : "sound off, ") + std::to_string(c.musicPercent) + " %");
        NullAudioDevice device;
        AudioSystem::SetDevice(&device);
        {
            TestWorld tw;
            Options options;
            SoundVolumes::Set(VolumeKind::Music, c.musicPercent);
            SoundManager* sm = AtTheMenu(tw, options);
            ASSERT_NE(sm, nullptr);
            AudioSource& bg = *sm->audioSourceBG;
            ASSERT_TRUE(bg.isPlaying());
            const float full = sm->musicVolume * static_cast<float>(c.musicPercent) / 100.0f;
            EXPECT_NEAR(AudioSystem::mixer().GainOf(bg.voice()), full, 1e-4);

            tw.world().LoadScene(kLevelScene);
            tw.Step(1.5);
            ASSERT_EQ(tw.world().activeSceneIndex(), kLevelScene);
            EXPECT_FALSE(bg.isPlaying()) << "the level's start let the menu music sink and stop";
            KemoraData::SetSound(c.soundOn);

            ASSERT_NE(UImanager::instance.get(), nullptr);
            UImanager::instance->OnBackHome();
            tw.Frames(1);
            ASSERT_EQ(tw.world().activeSceneIndex(), kMenuScene);
            EXPECT_EQ(SoundManager::instance.get(), sm) << "the live manager is kept";
            if (!c.soundOn) {
                tw.Step(1.0);
                EXPECT_FALSE(bg.isPlaying()) << "muted: no music comes back";
                continue;
            }
            ASSERT_TRUE(bg.isPlaying()) << "the menu music plays again";
            // The gain rises steadily from near silence to the full level over kSeconds.
            float last = AudioSystem::mixer().GainOf(bg.voice());
            EXPECT_LT(last, 0.1f * full);
            double t = 0;
            while (t < MusicFade::kSeconds * 0.5) {
                tw.Step(1.0 / 60.0);
                t += 1.0 / 60.0;
                const float g = AudioSystem::mixer().GainOf(bg.voice());
                EXPECT_GE(g, last);
                last = g;
            }
            EXPECT_NEAR(last, 0.5f * full, 0.08f * full) << "halfway through the fade";
            tw.Step(MusicFade::kSeconds);
            EXPECT_NEAR(AudioSystem::mixer().GainOf(bg.voice()), full, 1e-4);
            EXPECT_TRUE(bg.isPlaying());
        }
        AudioSystem::SetDevice(nullptr);
    }
}

}  // namespace
}  // namespace kemora

namespace kemora {
namespace {

// The menu music is not kept through a level: once its fade-out has stopped it, its player and
// the clip library let the samples go (the mixer drops the stopped voice at the device's next
// update). Home again, it is decoded anew and sounds, rising from silence; home while it still
// sinks keeps the same samples. The sound switch lets them go and brings them back the same way.
TEST(MusicFade, TheMenuMusicsSamplesGoWhileItIsStoppedAndComeBackWhenItIsWanted) {
    NullAudioDevice device;
    AudioSystem::SetDevice(&device);
    {
        TestWorld tw;
        Options options;
        SoundManager* sm = AtTheMenu(tw, options);
        ASSERT_NE(sm, nullptr);
        AudioSource& bg = *sm->audioSourceBG;
        std::weak_ptr<AudioClip> first = bg.clip;
        ASSERT_FALSE(first.expired());

        tw.world().LoadScene(kLevelScene);
        tw.Step(0.4);  // halfway down
        ASSERT_TRUE(bg.isPlaying());
        const float sinking = bg.volume();
        UImanager::instance->OnBackHome();
        tw.Frames(1);
        EXPECT_EQ(bg.clip, first.lock()) << "still sounding: the same samples";
        EXPECT_GE(bg.volume(), sinking - 0.05f);

        auto heard = [&] {
            for (int i = 0; i < 1000 && !(bg.clip && bg.clip->ready()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            tw.Step(1.0);
            device.Update(0.05);
            return bg.isPlaying() && device.lastPeak() > 0.0f;
        };
        auto let_go = [&](const char* when) {
            device.Update(0.05);
            EXPECT_FALSE(bg.isPlaying()) << when;
            EXPECT_FALSE(sm->musicLoaded()) << when;
            EXPECT_TRUE(first.expired()) << when << ": the samples are gone";
        };
        tw.world().LoadScene(kLevelScene);
        tw.Step(1.5);
        let_go("in the level");
        UImanager::instance->OnBackHome();
        tw.Frames(1);
        ASSERT_TRUE(bg.isPlaying());
        EXPECT_LT(bg.volume(), 0.1f) << "rises from silence";
        EXPECT_TRUE(heard()) << "decoded again, it sounds";

        first = bg.clip;
        sm->SetBGsound(false);
        let_go("switched off");
        sm->SetBGsound(true);
        EXPECT_TRUE(heard()) << "switched on again";
    }
    AudioSystem::SetDevice(nullptr);
}

}  // namespace
}  // namespace kemora
