// Heart score display, the gain presentation and the rewarded offer.
#include "game/story/HeadEffctUi.h"

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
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
    g->transform().localPosition = glm::vec3(p, g->transform().localPosition.z);
}

void SetText(const Ref<Text>& t, int value) {
    if (t) t->text = std::to_string(value);
}

}  // namespace

int HeadEffctUi::HeadSum() const { return GameManager::instance ? GameManager::instance->headSum : 0; }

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
    if (MainSetup::IsPhoneBuild()) lockTime = true;
    StartCoroutine(DelayEffct(head));
}

Routine HeadEffctUi::DelayEffct(int n) {
    if (MainSetup::IsPhoneBuild()) lockTime = true;
    isShowAd = false;
    moveHead = false;
    headADD = n;
    if (rewarPanel) rewarPanel->SetActive(false);
    if (panelShowHeadEffct) panelShowHeadEffct->SetActive(true);
    if (textHead) textHead->text = "";
    SetHeadSum(HeadSum());
    if (headImage) headImage->transform().localScale = glm::vec3(1.0f);
    if (slider) slider->SetValue(0);
    if (headImage && headPostion) MoveTo(headImage.get(), PositionOf(headPostion.get()));
    if (headBigObject && headTarget) MoveTo(headBigObject.get(), PositionOf(headTarget.get()));
    if (headImage) headImage->SetActive(true);
    co_await Wait(0.25);
    Services::PlaySFXUI("SHOW_HEAD");
    int headL = 0;
    for (int step = 0; step < 10; ++step) {
        headL += n / 10;
        SetText(textHead, headL);
        if (headImage) headImage->transform().localScale += glm::vec3(0.05f);
        co_await Wait(0.1);
    }
    SetText(textHead, n);
    co_await Wait(1.2);
    moveHead = true;
    for (int step = 0; step < 10; ++step) {
        if (headImage) headImage->transform().localScale -= glm::vec3(0.07f);
        co_await Wait(0.1);
    }
}

void HeadEffctUi::Update() {
    if (!moveHead || !headImage || !headTarget) return;
    glm::vec2 p = PositionOf(headImage.get());
    glm::vec2 target = PositionOf(headTarget.get());
    float step = speedMove * world().time().deltaTime;
    glm::vec2 d = target - p;
    float dist = glm::length(d);
    p = dist <= step || dist == 0 ? target : p + d / dist * step;
    MoveTo(headImage.get(), p);
    if (glm::length(target - p) < 0.1f) {
        moveHead = false;
        StartCoroutine(StopMove());
    }
}

Routine HeadEffctUi::StopMove() {
    if (headImage) headImage->SetActive(false);
    for (int step = 0; step < 20; ++step) {
        if (step == 10) Services::PlaySFXUI("GET_HEAD");
        if (headTarget) headTarget->transform().localScale += glm::vec3(step < 10 ? 0.025f : -0.025f);
        co_await Wait(0.01);
    }
    int score = HeadSum();
    int ADDHEAD = headADD / 10;
    int moveHeadeFFCT = KemoraData::AddHearts(score, ADDHEAD);
    SetText(textHeadSum, moveHeadeFFCT);
    co_await Wait(0.05);
    for (int i = 0; i < 9; ++i) {
        moveHeadeFFCT = KemoraData::AddHearts(moveHeadeFFCT, ADDHEAD);
        SetText(textHeadSum, moveHeadeFFCT);
        co_await Wait(0.05);
    }
    SetHeadSum(KemoraData::AddHearts(score, headADD));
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
        co_await Wait(0.9);
    }
    if (panelShowHeadEffct) panelShowHeadEffct->SetActive(false);
}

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
    Ref<HeadEffctUi> self(this);
    Services::ShowRewardedAd([self] {
        HeadEffctUi* h = self.get();
        if (!h) return;
        int reward = AdmobManager::instance ? AdmobManager::instance->admodSetup.heartReward : story::kRewardedHearts;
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
    if (g < 0 || g > 2) return;
    GameObject* cards[3] = {panelShowInforG1.get(), panelShowInforG2.get(), panelShowInforG3.get()};
    for (int i = 0; i < 3; ++i)
        if (cards[i]) cards[i]->SetActive(i == g);
    if (cards[g])
        if (auto* card = cards[g]->GetComponent<GirlCard>()) card->Load();
}

}  // namespace kemora
