// The pool, the named plays and the music switch of the sound manager.
#include "game/sound/SoundManager.h"

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/sound/MusicFade.h"
#include "game/sound/SoundVolumes.h"

namespace kemora {

Ref<SoundManager> SoundManager::instance;

// A manager that arrives while another lives destroys its whole object, so the first one's players
// and music go on across scene loads.
void SoundManager::Awake() {
    if (instance && instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(&gameObject());
}

void SoundManager::Start() {
    if (AudioSource* bg = audioSourceBG.get()) bg->bus = kBusMusic;
    if (MusicFade* fade = gameObject().GetComponent<MusicFade>()) {
        // The callback holds a Ref rather than a bare pointer, because it may run after the
        // manager is gone. Comparing the source makes sure that only the end of the music's own
        // fade lets the music clip go.
        Ref<SoundManager> self(this);
        fade->stopped = [self](AudioSource& source) {
            if (SoundManager* m = self.get(); m && m->audioSourceBG.get() == &source) m->ReleaseMusic();
        };
    }
    SoundVolumes::Apply();
    AudioSource* tpl = audioSourceData.get();
    GameObject* parent = audiTranform.get();
    if (!tpl) {
        Log::Warning("Sound: audioSourceData is not set; no players are made");
        return;
    }
    // A soundCout below 1 still makes one player, so PlayOnSlot has a slot to use.
    int count = soundCout < 1 ? 1 : soundCout;
    for (int i = 0; i < count; ++i) {
        GameObject* o = world().CreateObject(tpl->gameObject().name,
                                             parent ? &parent->transform() : nullptr);
        auto* player = o->AddComponent<AudioSource>();
        player->CopySettingsFrom(*tpl);
        // Players stay disabled until PlayOnSlot picks them for the first time.
        player->SetEnabled(false);
        listSoundData.emplace_back(player);
    }
}

void SoundManager::PlaySFXUI(const std::string& name) { PlayNamed(fxSoundsUI, name, Kind::UI, nullptr); }

void SoundManager::PlaySFX(const std::string& name, GameObject* post, bool /*flowTarget*/) {
    PlayNamed(fxSounds, name, Kind::Positional, post);
}

void SoundManager::PlaySFXIteam(const std::string& name, GameObject* post) {
    PlayNamed(fxSoundsIteam, name, Kind::Item, post);
}

void SoundManager::PlaySFXWithData(std::shared_ptr<AudioClip> cl, GameObject* post,
                                   bool /*flowTarget*/) {
    if (!cl) return;
    std::string label;
    if (post) label = post->transform().root()->gameObject().name + "Play " + gameObject().name;
    PlayOnSlot(cl, Kind::Positional, true, label);
}

// Takes the first entry with the name, so a later duplicate is not reached. An unknown name is
// logged and uses up no player. `post` only lends the name of its root object to the player's
// label, and only Kind::Positional asks for the time pitch.
void SoundManager::PlayNamed(const std::vector<Sound>& list, const std::string& name, Kind kind,
                             GameObject* post) {
    const Sound* found = nullptr;
    for (const Sound& s : list)
        if (s.name == name) {
            found = &s;
            break;
        }
    if (!found) {
        Log::Warning("Sound: " + name + " not found!");
        return;
    }
    std::string label;
    if (kind != Kind::UI && post)
        label = post->transform().root()->gameObject().name + "Play " + found->name;
    PlayOnSlot(found->clip, kind, kind == Kind::Positional, label, SoundVolumes::BusOf(name));
}

// Hands the players out in turn: with three of them index runs 0, 1, 2, 0. The turn moves on even
// when the player in the slot no longer exists, so one lost player costs one sound and does not
// block the pool.
void SoundManager::PlayOnSlot(const std::shared_ptr<AudioClip>& clip, Kind kind, bool timePitch,
                              const std::string& label, int bus) {
    if (listSoundData.empty()) return;  // the pool is made when the manager starts
    if (index < 0 || index >= int(listSoundData.size())) index = 0;
    AudioSource* player = listSoundData[size_t(index)].get();
    if (player) {
        player->clip = clip;
        // Must come before PlayOneShot, since Start left the player disabled.
        player->SetEnabled(true);
        player->spatialBlend = kind == Kind::UI ? 0.0f : 1.0f;
        player->bus = bus;
        // Any time scale other than 1, a pause at 0 included, plays the sound at half pitch; at 1
        // the pitch is set back, because the player may have been slowed by an earlier sound.
        if (timePitch) player->SetPitch(world().time().timeScale != 1.0f ? 0.5f : 1.0f);
        player->PlayOneShot(clip);
        if (!label.empty()) player->gameObject().name = label;
    }
    index = index + 1 >= int(listSoundData.size()) ? 0 : index + 1;
}

// The pool is shared by UI, positional and item sounds, so all of them stop; the music has its own
// source and goes on.
void SoundManager::StopUi() {
    for (auto& p : listSoundData)
        if (AudioSource* s = p.get()) s->Stop();
}

// Switching off stops the music and lets its clip go, but only mutes the pool players. Switching
// on gives them full volume again, and starts the music in the "MainMenu" scene alone.
void SoundManager::SetBGsound(bool isOn) {
    AudioSource* bg = audioSourceBG.get();
    if (isOn) {
        if (bg && world().activeSceneName() == "MainMenu") PlayMusic();
        for (auto& p : listSoundData)
            if (AudioSource* s = p.get()) s->SetVolume(1.0f);
    } else {
        if (bg) bg->Stop();
        // Has to follow the Stop above, because ReleaseMusic does nothing while the source is
        // playing.
        ReleaseMusic();
        for (auto& p : listSoundData)
            if (AudioSource* s = p.get()) s->SetVolume(0.0f);
    }
}

// Music that is still playing, for example while it sinks, is not started again; MusicFade takes
// it up from its present volume. With no MusicFade on the object the volume is set at once.
void SoundManager::FadeMusicIn(bool soundOn) {
    AudioSource* bg = audioSourceBG.get();
    if (!bg || !soundOn || !bg->isActiveAndEnabled()) return;
    MusicFade* fade = gameObject().GetComponent<MusicFade>();
    if (!bg->isPlaying()) {
        // Set before the music starts, so that it is not heard at an old level before the fade
        // takes over.
        bg->SetVolume(fade ? 0.0f : musicVolume);
        PlayMusic();
    }
    if (fade)
        fade->FadeIn(*bg, musicVolume);
    else
        bg->SetVolume(musicVolume);
}

void SoundManager::FadeMusicOut() {
    AudioSource* bg = audioSourceBG.get();
    if (!bg) return;
    if (MusicFade* fade = gameObject().GetComponent<MusicFade>())
        fade->FadeOut(*bg);  // sinks to silence, then stops (and lets the clip go)
    else {
        bg->Stop();
        ReleaseMusic();
    }
}

bool SoundManager::musicLoaded() const {
    const AudioSource* bg = audioSourceBG.get();
    return bg && bg->clip;
}

// Frees the music's clip while it is silent and keeps its name, from which ReclaimMusic brings it
// back. Without a clip, or while the source plays, it changes nothing, so repeated calls are
// harmless.
void SoundManager::ReleaseMusic() {
    AudioSource* bg = audioSourceBG.get();
    if (!bg || !bg->clip || bg->isPlaying()) return;
    // The name is read through the clip, so it has to be kept before the reset.
    musicName_ = bg->clip->name();
    bg->clip.reset();
    AudioSystem::Release(musicName_);
}

// Reclaims first, because an earlier stop may have left the source without a clip to play.
void SoundManager::PlayMusic() {
    AudioSource* bg = audioSourceBG.get();
    if (!bg) return;
    ReclaimMusic();
    bg->Play();
}

// Does nothing while the clip is still held, or when musicName_ is empty because no music has been
// released yet.
void SoundManager::ReclaimMusic() {
    AudioSource* bg = audioSourceBG.get();
    if (!bg || bg->clip || musicName_.empty()) return;
    AudioSystem::Preload(musicName_);  // the browser build decodes it in SetClip instead
    bg->SetClip(musicName_);
}

}  // namespace kemora
