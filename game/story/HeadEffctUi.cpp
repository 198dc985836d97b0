// Heart score display, the gain presentation and the rewarded offer.
#include "game/story/HeadEffctUi.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/ads/AdmobManager.h"
#include "game/progress/KemoraData.h"
#include "game/progress/MainSetup.h"
#include "game/story/GameManager.h"
#include "game/story/Services.h"
#include "game/story/StoryConstants.h"
#include "game/story/StoryPlugins.h"

namespace kemora {

Ref<HeadEffctUi> HeadEffctUi::instance;

namespace {

// UI nodes place by their layout rectangle; other nodes by their transform.
glm::vec2 PositionOf(GameObject* g) {
    if (!g) return glm::vec2(0.0f);
    if (auto* rt = g->GetComponent<RectTransform>()) return rt->CurrentLayout().anchoredPosition;  // upright too
    return glm::vec2(g->transform().localPosition);
}

void MoveTo(GameObject* g, glm::vec2 p) {
    if (!g) return;
    if (auto* rt = g->GetComponent<RectTransform>()) {
        rt->anchoredPosition = p;
        return;
    }
    // Only x and y move; the node keeps its depth.
    g->transform().localPosition = glm::vec3(p, g->transform().localPosition.z);
}

void SetText(const Ref<Text>& t, int value) {
    if (t) t->text = std::to_string(value);
}

// The presentation's timetable (scaled seconds). It fits the level end's 2.5 s on every build:
// the hearts are stored about 2 s in and the panel closes before the fade begins.
constexpr double kOpening = 0.15;   // before the count-up
constexpr double kCountStep = 0.07; // ten steps of the gain's count-up
constexpr double kHold = 0.35;      // the counted gain held on screen
constexpr float kFlight = 0.35f;    // the flight to the counter, at most
constexpr double kBumpStep = 0.01;  // twenty steps of the counter's bump
constexpr double kTotalStep = 0.03; // ten steps of the total's count-up
constexpr double kClosing = 0.3;    // desktop: the total shown before the panel closes
// The whole desktop presentation, which the level end gives kHeartsShowing before its fade.
static_assert(kOpening + 10 * kCountStep + kHold + kFlight + 20 * kBumpStep + 10 * kTotalStep + kClosing <
                  story::kHeartsShowing,
              "the heart presentation closes before the level end's fade starts");

// Waits counted against one running clock: each step ends at the sum of the steps before it,
// so a slow frame shortens the waits after it instead of adding to them, and the whole takes
// the same game time at any frame rate.
class PaceClock {
public:
    PaceClock() : due_(Time::time()) {}
    // The wait left for a step of `seconds`; 0 when the clock is already past its end.
    double After(double seconds) {
        due_ += seconds;
        return std::max(0.0, due_ - Time::time());
    }

private:
    double due_;
};

}  // namespace

int HeadEffctUi::HeadSum() const { return GameManager::instance ? GameManager::instance->headSum : 0; }

// Without a level state the labels and the store are still written, but HeadSum goes on returning
// 0.
void HeadEffctUi::SetHeadSum(int value) {
    if (GameManager::instance) GameManager::instance->headSum = value;
    SetText(textHeadSum, value);
    SetText(textHeadSumShow, value);
    KemoraData::SetHeadSum(value);
}

void HeadEffctUi::Start() {
    instance = this;
    if (AdmobManager::instance && textHeadADS)
        textHeadADS->text = "+" + std::to_string(AdmobManager::instance->admodSetup.heartReward);
}

void HeadEffctUi::ShowEffct(int head) {
    // Set here as well as in the routine, so the hold is in force when this call returns, whenever
    // the routine takes its first step.
    if (MainSetup::IsPhoneBuild()) lockTime = true;
    StartCoroutine(DelayEffct(head));
}

Routine HeadEffctUi::Held() {
    Ref<HeadEffctUi> self(this);
    co_await WaitUntil([self] { return !self || !self->lockTime; });
}

Routine HeadEffctUi::DelayEffct(int n) {
    if (MainSetup::IsPhoneBuild()) lockTime = true;
    isShowAd = false;
    moveHead = false;
    committed_ = false;
    headADD = n;
    scoreBefore_ = HeadSum();
    if (rewarPanel) rewarPanel->SetActive(false);
    if (panelShowHeadEffct) panelShowHeadEffct->SetActive(true);
    if (textHead) textHead->text = "";
    SetHeadSum(HeadSum());
    if (headImage) headImage->transform().localScale = glm::vec3(1.0f);
    if (slider) slider->SetValue(0);
    if (headImage && headPostion) MoveTo(headImage.get(), PositionOf(headPostion.get()));
    if (headBigObject && headTarget) MoveTo(headBigObject.get(), PositionOf(headTarget.get()));
    if (headImage) headImage->SetActive(true);
    PaceClock clock;
    if (double w = clock.After(kOpening); w > 0) co_await Wait(w);
    Services::PlaySFXUI("SHOW_HEAD");
    int headL = 0;
    for (int step = 0; step < 10; ++step) {
        headL += n / 10;
        SetText(textHead, headL);
        if (headImage) headImage->transform().localScale += glm::vec3(0.05f);
        if (double w = clock.After(kCountStep); w > 0) co_await Wait(w);
    }
    SetText(textHead, n);
    if (double w = clock.After(kHold); w > 0) co_await Wait(w);
    // The flight lands within its share of the time, however far the counter is.
    flightSpeed_ = speedMove;
    if (headImage && headTarget) {
        float dist = glm::length(PositionOf(headTarget.get()) - PositionOf(headImage.get()));
        flightSpeed_ = std::max(speedMove, dist / kFlight);
    }
    moveHead = true;
    for (int step = 0; step < 10; ++step) {
        if (headImage) headImage->transform().localScale -= glm::vec3(0.07f);
        if (double w = clock.After(kFlight / 10); w > 0) co_await Wait(w);
    }
}

void HeadEffctUi::Update() {
    if (!moveHead || !headImage || !headTarget) return;
    glm::vec2 p = PositionOf(headImage.get());
    glm::vec2 target = PositionOf(headTarget.get());
    float step = std::max(speedMove, flightSpeed_) * world().time().deltaTime;
    glm::vec2 d = target - p;
    float dist = glm::length(d);
    p = dist <= step || dist == 0 ? target : p + d / dist * step;
    MoveTo(headImage.get(), p);
    if (glm::length(target - p) < 0.1f) {
        moveHead = false;
        StartCoroutine(StopMove());
    }
}

void HeadEffctUi::Commit() {
    if (committed_) return;
    committed_ = true;
    SetHeadSum(KemoraData::AddHearts(scoreBefore_, headADD));
}

Routine HeadEffctUi::StopMove() {
    PaceClock clock;
    if (headImage) headImage->SetActive(false);
    for (int step = 0; step < 20; ++step) {
        if (step == 10) Services::PlaySFXUI("GET_HEAD");
        if (headTarget) headTarget->transform().localScale += glm::vec3(step < 10 ? 0.025f : -0.025f);
        if (double w = clock.After(kBumpStep); w > 0) co_await Wait(w);
    }
    int score = scoreBefore_;
    int ADDHEAD = headADD / 10;
    int moveHeadeFFCT = KemoraData::AddHearts(score, ADDHEAD);
    SetText(textHeadSum, moveHeadeFFCT);
    if (double w = clock.After(kTotalStep); w > 0) co_await Wait(w);
    for (int i = 0; i < 9 && !committed_; ++i) {
        moveHeadeFFCT = KemoraData::AddHearts(moveHeadeFFCT, ADDHEAD);
        SetText(textHeadSum, moveHeadeFFCT);
        if (double w = clock.After(kTotalStep); w > 0) co_await Wait(w);
    }
    if (committed_) co_return;  // the level moved on first and ended the presentation
    Commit();
    if (MainSetup::IsPhoneBuild()) {
        if (AdmobManager::instance) {
            if (rewarPanel) rewarPanel->SetActive(true);
            lockTime = true;
            StartCoroutine(DelaySliderContinued());
            co_await WaitUntil([this] { return !lockTime; });
            if (rewarPanel) rewarPanel->SetActive(false);
        } else {
            lockTime = false;
            if (rewarPanel) rewarPanel->SetActive(false);
        }
        co_await Wait(0.1);
        co_await Wait(0.9);
        co_await Wait(0.9);
    } else {
        if (double w = clock.After(kClosing); w > 0) co_await Wait(w);
    }
    if (panelShowHeadEffct) panelShowHeadEffct->SetActive(false);
}

void HeadEffctUi::EndPresentation() {
    const bool showing = panelShowHeadEffct && panelShowHeadEffct->activeSelf();
    if (!showing && !moveHead) return;
    // A gain not counted in yet is stored now, exactly once, before the level changes.
    Commit();
    StopAllCoroutines();
    moveHead = false;
    lockTime = false;
    if (headImage) headImage->SetActive(false);
    if (rewarPanel) rewarPanel->SetActive(false);
    if (panelShowHeadEffct) panelShowHeadEffct->SetActive(false);
    Log::Info("HEARTS: the presentation ended with its level; score " + std::to_string(HeadSum()));
}

// Time limit of the offer: 50 slider steps of 0.06 seconds, then 2 more, about 5 seconds in all.
// If an advert was chosen meanwhile, the lock is left for the reward callback to clear.
Routine HeadEffctUi::DelaySliderContinued() {
    for (int step = 0; step < 50; ++step) {
        if (slider) slider->SetValue(slider->value() + 1);
        co_await Wait(0.06);
    }
    co_await Wait(2.0);
    if (!isShowAd) lockTime = false;
}

void HeadEffctUi::OnClickContinued() { lockTime = false; }

void HeadEffctUi::OnClickADS() {
    if (!AdmobManager::instance) return;
    isShowAd = true;
    // The callback may run after this component is gone, so it holds a Ref and checks it instead
    // of capturing the raw pointer.
    Ref<HeadEffctUi> self(this);
    Services::ShowRewardedAd([self] {
        HeadEffctUi* h = self.get();
        if (!h) return;
        int reward = AdmobManager::instance ? AdmobManager::instance->admodSetup.heartReward : story::kRewardedHearts;
        // Reads the score at the time of the reward, so it adds to the gain already stored by
        // StopMove.
        h->SetHeadSum(KemoraData::AddHearts(h->HeadSum(), reward));
        h->isShowAd = false;
        h->lockTime = false;
        Services::PlaySFXUI("GET_HEAD");
        if (AdmobManager::instance) AdmobManager::instance->admodSetup.curentTime = 0;
    });
}

void HeadEffctUi::OnShowInfor() {
    if (panelShowInfor) panelShowInfor->SetActive(true);
    int g = GameManager::instance ? static_cast<int>(GameManager::instance->girlType) : -1;
    // The girl's number indexes the three cards below, so -1 for no level state, or a value past
    // 2, stops here with the panel open and the cards as they were.
    if (g < 0 || g > 2) return;
    GameObject* cards[3] = {panelShowInforG1.get(), panelShowInforG2.get(), panelShowInforG3.get()};
    for (int i = 0; i < 3; ++i)
        if (cards[i]) cards[i]->SetActive(i == g);
    // Loaded on each opening, so the card is refilled every time it is shown.
    if (cards[g])
        if (auto* card = cards[g]->GetComponent<GirlCard>()) card->Load();
}

}  // namespace kemora
