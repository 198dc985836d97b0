// Level state registration and the level start.
#include "game/story/GameManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/DataDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Graphic.h"
#include "game/ads/AdmobManager.h"
#include "game/progress/AvatarCache.h"
#include "game/progress/AvatarSlots.h"
#include "game/progress/KemoraData.h"
#include "game/progress/MainSetup.h"
#include "game/progress/ProgressSources.h"
#include "game/story/HeadEffctUi.h"
#include "game/story/Services.h"
#include "game/story/TimelineEvent.h"

namespace kemora {

bool GameManager::canClick() const {
    const LevelPhase* p = TimelineEvent::livePhase();
    return p && p->answersOpen();
}

Ref<GameManager> GameManager::instance;

GameManager::GameManager() {
    // The progress store asks for the level's girl through this reader.
    ProgressSources::levelGirl = []() -> std::optional<GirlType> {
        if (!instance) return std::nullopt;
        return instance->girlType;
    };
}

void GameManager::Awake() {
    instance = this;
    int stored = Prefs::GetInt("GIRL_TYPE");
    if (stored >= 0 && stored <= 3) girlType = GirlTypeFromStored(stored);
}

void GameManager::Start() { LoadingGame(); }

void GameManager::LoadingGame() {
    indexTimeLinelevel = KemoraData::GetLevel();
    headSum = KemoraData::GetHeadSum();
    if (TimelineEvent* te = TimelineEvent::instance.get()) te->LoadGame();
    if (HeadEffctUi* h = headEffctUi.get()) h->SetHeadSum(headSum);
    float volume = KemoraData::IsSoundOn() ? 1.0f : 0.0f;
    for (AudioSource* s : {sound.get(), sound1.get(), sound2.get(), sound3.get()})
        if (s) s->SetVolume(volume);
    Services::StopBackgroundMusic();
    if (MainSetup::IsPhoneBuild() && AdmobManager::instance) {
        bool meo = AdmobManager::instance->admodSetup.showMeosLv1;
        if (level1meo) level1meo->SetActive(meo);
        if (levelGirl) levelGirl->SetActive(!(level1meo && level1meo->activeSelf()));
    }
}

// Both photo loaders go through the process-wide avatar cache, so a photo replaced or deleted
// in the settings never shows again once the cache evicted it.
void GameManager::LoadMyAvatar(Image* im) {
    if (!im) return;
    if (Sprite* s = AvatarCache::Get(DataDir::File("myAvatar.png"))) {
        im->SetSprite(s);
        manSpt = s;
    }
}

void GameManager::LoadGirAvatar(Image* im) {
    if (!im) return;
    if (Sprite* s = AvatarCache::Get(DataDir::File(AvatarSlots::GirlFileByType(girlType)))) {
        im->SetSprite(s);
        GirlSpt = s;
    }
}

}  // namespace kemora
