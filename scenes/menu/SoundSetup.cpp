// Builds the sound manager's scene content: its clip lists, template player and menu music.
#include "scenes/menu/SoundSetup.h"

#include "game/sound/MusicFade.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "game/progress/KemoraData.h"
#include "game/sound/SoundManager.h"

namespace kemora {

const char* const kGameSoundNames[12] = {
    "SHOW_MENU",          "SHOW_HEAD",  "GET_HEAD", "SHOW_SCORE_HEAD", "SHOW_SCORE_ZE",
    "SHOW_SCORE_VOTAY",   "SHOW_SCORE_FALSE", "MINIGAME_FALL", "MINIGAME_GET_POINT",
    "GERL_TALK",          "Boy_TALK",   "Boy_TALK1"};

namespace {
constexpr const char* kMenuMusic = "menu_music";
}  // namespace

void PreloadMenuMusic() { AudioSystem::Preload(kMenuMusic); }

SoundManager* AddSoundManager(World& world) {
    GameObject* root = world.CreateObject("SoundManager");
    auto* manager = root->AddComponent<SoundManager>();

    GameObject* players = world.CreateObject("AudioPlayers", &root->transform());
    GameObject* tplObject = world.CreateObject("AudioSourceData", &root->transform());
    auto* tpl = tplObject->AddComponent<AudioSource>();
    tpl->SetEnabled(false);  // only a template: the pool players are its copies

    GameObject* bgObject = world.CreateObject("AudioSourceBG", &root->transform());
    auto* bg = bgObject->AddComponent<AudioSource>();
    // Only the first manager holds and plays music at start: a later copy gives way to the live
    // one (and would otherwise sound a moment before it is destroyed, or decode the music on the
    // main thread for nothing); the live one's music comes back.
    const bool first = !SoundManager::instance;
    if (first) bg->SetClip(kMenuMusic);
    bg->loop = true;
    bg->SetVolume(manager->musicVolume);
    bg->playOnAwake = KemoraData::IsSoundOn() && first;
    if (!first) SoundManager::instance->FadeMusicIn(KemoraData::IsSoundOn());

    for (const char* name : kGameSoundNames) {
        Sound s{name, AudioSystem::Clip(name)};
        manager->fxSoundsUI.push_back(s);
        manager->fxSounds.push_back(s);
        manager->fxSoundsIteam.push_back(s);
    }
    manager->audioSourceData = tpl;
    manager->audioSourceBG = bg;
    manager->audiTranform = players;
    auto* fade = root->AddComponent<MusicFade>();
    if (bg->playOnAwake) fade->FadeIn(*bg, bg->volume());  // rises from silence
    return manager;
}

}  // namespace kemora
