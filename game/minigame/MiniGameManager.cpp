// MiniGameManager: the runs, the score and target, the speed-up, the win and the skips.
#include "game/minigame/MiniGameManager.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ads/AdmobManager.h"
#include "game/minigame/DinoController.h"
#include "game/minigame/HeartSlider.h"
#include "game/minigame/ObstacleSpawner.h"
#include "game/progress/KemoraData.h"
#include "game/story/GameManager.h"
#include "game/story/HeadEffctUi.h"
#include "game/story/StoryConstants.h"
#include "game/story/TimeScaleOwner.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"

namespace kemora {

// Carries a run from its score reset to a hit or a win. ShowMiniGame sets the scene for the level
// and calls StartMiniGame; ScoreCheck then raises the score through SetPoint, which also sets the
// running speed and, at the target, starts WinRoutine. A hit reaches OnGameOver through the
// runner's onDeath, and RestartMiniGame or a skip begins the next run. storyRun_ stays true
// through hits and restarts until WinRoutine has finished, and NetworkWatcher relies on that to
// leave the run alone.
Ref<MiniGameManager> MiniGameManager::instance;

namespace {
// Without a GameManager the level counts as 0.
int Level() { return GameManager::instance ? GameManager::instance->indexTimeLinelevel : 0; }
void Show(const Ref<GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}
}  // namespace

// The last level is tested first, or it would get 4 x level like the others. Level 7 gives 28.
int MiniGameManager::TargetFor(int level) {
    if (level == story::kLastLevel) return 250;
    if (level >= 2) return 4 * level;
    return level;  // levels 0 and 1: the index itself
}

// A level outside storydt gets an empty record: no obstacles, the default girl animation. It is
// static because the caller receives a reference, which must outlive this call.
const BackSoryData& MiniGameManager::Record() const {
    static const BackSoryData kNone;
    int L = Level();
    if (L < 0 || L >= static_cast<int>(storydt.size())) return kNone;
    return storydt[static_cast<size_t>(L)];
}

void MiniGameManager::Awake() {
    if (!instance && !offline) instance = this;
}
// Repeats Awake's claim, so a manager enabled later can fill the slot if it is empty by then.
void MiniGameManager::OnEnable() {
    if (!instance && !offline) instance = this;
}

void MiniGameManager::Start() {
    // This value holds only until ResetScore below, whose SetPoint call replaces it with
    // TargetFor: a stored 50 at level 10 becomes 40.
    pointMax = Record().pointMax;
    if (slider) {
        slider->maxValue = static_cast<float>(pointMax);
        slider->SetValueWithoutNotify(0);
    }
    ResetScore();
    Show(gameOverPanel, false);
}

// The one place that changes the score. The target is worked out again on each call, so a changed
// level counts from the next point on.
void MiniGameManager::SetPoint(int v) {
    int L = Level();
    score = v;
    pointMax = TargetFor(L);
    if (slider) slider->maxValue = static_cast<float>(pointMax);
    // Callers may overshoot: 1000 points at level 10 become 40 and show as 40/40.
    if (score > pointMax) score = pointMax;
    if (scoreText) scoreText->text = std::to_string(score) + "/" + std::to_string(pointMax);
    if (slider) slider->SetValueWithoutNotify(static_cast<float>(score));
    // Speed grows with the score up to 1.5. At level 10 the full 40 points give 1.2; at the last
    // level the cap is reached at 200 of 250 points.
    float scale = 1.0f + static_cast<float>(score) / (L == story::kLastLevel ? 400.0f : 200.0f);
    if (scale > 1.5f) scale = 1.5f;
    timescale::SetRunnerSpeed(scale);
    if (score >= pointMax) {
        playing = false;
        if (spawner) spawner->EndGame();
        if (dino && dino->amin) dino->amin->applyRootMotion = true;
        if (L == story::kLastLevel && girl && girl->amin) girl->amin->applyRootMotion = true;
        StartCoroutine(WinRoutine());
    }
    if (scoreText) StartCoroutine(ScorePulse());
}

// Five steps up and five down cancel out, so pulses that overlap still bring the text back to its
// size once all have ended.
Routine MiniGameManager::ScorePulse() {
    for (int i = 0; i < 10; ++i) {
        float d = i < 5 ? 0.1f : -0.1f;
        if (scoreText) scoreText->transform().localScale += glm::vec3(d);
        co_await Wait(0.01);
    }
}

// Going through SetPoint also puts the slider and the running speed back to their start. The text
// is written afterwards because SetPoint leaves it as "0/target".
void MiniGameManager::ResetScore() {
    SetPoint(0);
    if (scoreText) scoreText->text = "0";
}

void MiniGameManager::ShowMiniGame() {
    storyRun_ = true;
    KemoraData::SetMiniGamePlaying(1);
    if (!gameObject().activeSelf()) gameObject().SetActive(true);
    if (gameOverPanel && gameOverPanel->transform().parent())
        gameOverPanel->transform().parent()->gameObject().SetActive(true);
    Show(gameOPanelObject, true);
    // Muting goes through the volume, so the Play calls here and in RestartMiniGame need no check
    // of the setting.
    if (sound) sound->SetVolume(KemoraData::IsSoundOn() ? 1.0f : 0.0f);
    // Hidden and cleared before StartMiniGame, whose HeartRoutine brings the markers in again one
    // by one.
    for (auto& h : heartSliders)
        if (h) {
            h->gameObject().SetActive(false);
            h->isShowHeart = false;
        }
    StartMiniGame();
    if (sound) sound->Play();
    if (dino && dino->amin) {
        Animator* a = dino->amin.get();
        // A win turns root motion on, which lets the animation move the model; it is turned off
        // and the pose reset before the next run.
        a->applyRootMotion = false;
        a->transform().localPosition = {0.0f, -0.52f, 0.0f};
        a->transform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
        a->SetBool("isPlay", true);
    }
    const BackSoryData& R = Record();
    if (spawner) spawner->obstaclePrefabs = R.obstaclePrefabs;
    if (aminGirl) aminGirl->Play(R.animationGirl);
    Show(mestPanel, false);
    int L = Level();
    if (L == story::kLastLevel) {
        if (cam) {
            bool resumed = TimelineEvent::instance && TimelineEvent::instance->playTheMiniGame();
            cam->transform().localPosition = resumed ? glm::vec3(0.58f, 0.04f, 0.9f) : glm::vec3(0.25f, -0.13f, 0.9f);
            if (auto* c = cam->GetComponent<Camera>()) c->orthographicSize = 1.82f;
            if (cam->transform().childCount() > 1) cam->transform().GetChild(1)->gameObject().SetActive(false);
        }
        if (girl) girl->gameObject().SetActive(true);
    } else if (girl) {
        girl->gameObject().SetActive(false);
    }
    if (AdmobManager* ads = AdmobManager::instance.get())
        if (L >= ads->admodSetup.firstLevelShowBanner) ads->ShowBanner();
}

void MiniGameManager::StartMiniGame() {
    ResetScore();
    playing = true;
    if (DinoController* d = dino.get()) {
        d->SetEnabled(true);
        // Without this, each restart would add another listener and one hit would call OnGameOver
        // several times. Listeners wired in the scene stay.
        d->onDeath.RemoveAllListeners();
        Ref<MiniGameManager> self(this);
        d->onDeath.AddListener([self] {
            if (self) self->OnGameOver();
        });
    }
    Show(gameOverPanel, false);
    if (dino && dino->amin) dino->amin->SetBool("isDie", false);
    StartCoroutine(HeartRoutine());
    if (spawner) spawner->StartSpawning();
    Show(cams, false);
}

// The markers enter in list order: the first after 1 s, the second after 1.1 s, the third after
// 1.2 s.
Routine MiniGameManager::HeartRoutine() {
    co_await Wait(1.0);
    for (size_t i = 0; i < heartSliders.size(); ++i) {
        if (HeartSlider* h = heartSliders[i].get()) h->Ative();
        co_await Wait(0.1);
    }
}

// Leaves score and storyRun_ as they are; the skips read the score of the stopped run.
void MiniGameManager::StopMiniGame() {
    playing = false;
    if (spawner) spawner->StopSpawning();
}

void MiniGameManager::OnGameOver() {
    StopMiniGame();
    Show(gameOverPanel, true);
    if (sound) sound->Stop();
    Show(cams, true);
    PlayReaction(std::to_string(Random::Range(0, 8)));
}

void MiniGameManager::PlayReaction(const std::string& name) {
    PlayableDirector* d = director.get();
    if (!d || !d->playableAsset) return;
    // An unknown group name ends here, before the director is stopped or played.
    if (!d->playableAsset->SoloGroup(name)) {
        Log::Warning("Group không tồn tại: " + name);
        return;
    }
    d->Stop();
    d->Play();
    Log::Info("Đã bật group: " + name + " và tắt toàn bộ group khác!");
}

void MiniGameManager::RestartMiniGame() {
    // The search covers the whole world by tag, not just this manager's own spawner.
    for (GameObject* ob : world().FindWithTag("Obstacle")) world().Destroy(ob);
    if (DinoController* d = dino.get()) {
        d->transform().localPosition = {-3.0f, 0.5f, -1.3f};
        if (Rigidbody2D* body = d->GetComponent<Rigidbody2D>()) {
            body->SetVelocity({0.0f, 0.0f});
            body->SetAngularVelocity(0.0f);
        }
        d->SetEnabled(true);
    }
    if (sound) sound->Play();
    StartMiniGame();
}

void MiniGameManager::SkipGame() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || gm->headSum < 5) return;
    // Saved first because RestartMiniGame sets the score to 0. With 17 points, the restart gives 0
    // and SetPoint(17 + 0) restores them.
    int s = score;
    RestartMiniGame();
    SetPoint(s + score);
    if (HeadEffctUi* h = HeadEffctUi::instance.get()) h->SetHeadSum(KemoraData::AddHearts(h->HeadSum(), -5));
}

void MiniGameManager::SkipGameADS() {
    AdmobManager* ads = AdmobManager::instance.get();
    if (!ads) return;
    Ref<MiniGameManager> self(this);
    // Decided when the ad is requested, while the score is read only when the reward action runs.
    bool carryOn = Level() == story::kLastLevel || ads->admodSetup.continuedMiniGame;
    std::function<void()> action;
    if (carryOn)
        action = [self] {
            if (!self) return;
            int s = self->score;
            self->RestartMiniGame();
            self->SetPoint(s + self->score);
        };
    else
        action = [self] {
            if (!self) return;
            self->RestartMiniGame();
            // SetPoint cuts this down to the target, so the reward wins the run at once.
            self->SetPoint(self->score + 1000);
        };
    ads->ShowRewardedAd(action);
    ads->admodSetup.curentTime = 0;
}

void MiniGameManager::ReSpam() {
    // The check keeps a second spawn loop from starting beside a running one.
    if (spawner && !spawner->running) spawner->StartSpawning();
}

Routine MiniGameManager::WinRoutine() {
    ++wins_;
    Log::Info("MiniGame: won " + std::to_string(score) + "/" + std::to_string(pointMax) + " at level " +
              std::to_string(Level()));
    timescale::SetRunnerSpeed(1.0f);
    if (offline) {
        co_await Wait(2.0);
        // Checked after the wait, since NetworkWatcher may have hidden the panel in the meantime.
        if (!storyRun_ && gameObject().activeInHierarchy()) StartMiniGame();
        co_return;
    }
    KemoraData::SetMiniGamePlaying(0);
    TimelineEvent* te = TimelineEvent::instance.get();
    // A run resumed at level load ends its level, except at the last level: there the story
    // itself still has to come (the question, the reveal and the ending), so it is given back.
    const bool resumed = te && te->phase().EndRun();
    if (resumed && Level() != story::kLastLevel) {
        co_await Wait(2.0);
        if (UImanager::instance) UImanager::instance->FadeBlack(1.0f);
        co_await Wait(1.0);
        // The instance is looked up again after the waits instead of using te, which may no longer
        // be valid by then.
        if (TimelineEvent::instance) TimelineEvent::instance->NeckTimeLine(0);
        co_await Wait(1.0);
    } else {
        co_await Wait(2.0);
        if (UImanager::instance) UImanager::instance->FadeBlack(1.0f);
        co_await Wait(1.0);
        if (TimelineEvent::instance) TimelineEvent::instance->BackStory();
    }
    if (AdmobManager* ads = AdmobManager::instance.get())
        if (ads->banner()) ads->HideBanner();
    Show(gameOPanelObject, false);
    // Cleared only now, so NetworkWatcher still sees a story run during the waits and the fade.
    storyRun_ = false;
    gameObject().SetActive(false);
}

}  // namespace kemora
