// The reveal sequence and its pulse, and the classification of a heart score into an ending.
#include "game/story/ShowEnding.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/sound/SoundManager.h"
#include "game/story/GameManager.h"
#include "game/story/TimelineEvent.h"

namespace kemora {

namespace {

// Plays the reveal of an ending: the heart score counts up on a slider, the earned title grows and
// pulses, and the sounds depend on the score. OnEnable starts the DelayEnding coroutine, which
// calls EndingStop on the timeline event first, plays its director again at the end and then sets
// finished_. The pulse is a second coroutine running beside it. The classification functions stand
// apart from the sequence and can be used without it.
constexpr float kTitleScale = 1.263641f;
constexpr double kBeforeCount = 1.5;
constexpr float kCountSeconds = 5.0f;
constexpr double kGrowStep = 0.02;
constexpr float kGrowBy = 0.1f;

void PlaySound(const char* name) {
    if (SoundManager* sm = SoundManager::instance.get()) sm->PlaySFXUI(name);
}

void SetShown(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

void SetShown(const Ref<Text>& t, bool on) {
    if (Text* x = t.get()) x->gameObject().SetActive(on);
}

void Grow(GameObject* o, float by) {
    if (o) o->transform().localScale += glm::vec3(by);
}

}  // namespace

// Each bound belongs to the higher ending. With bounds 50, 100 and 150, a score of 99 is bad, 100
// is good and 150 is best. The tests rely on the bounds rising in that order.
EndingKind ClassifyEnding(int s, int badEnding, int ending, int bestending) {
    if (s < badEnding) return EndingKind::alone;
    if (s < ending) return EndingKind::bad;
    if (s < bestending) return EndingKind::good;
    return EndingKind::best;
}

EndingKind ClassifyCurrentEnding() {
    if (GameManager* gm = GameManager::instance.get())
        return ClassifyEnding(gm->headSum, gm->badEnding, gm->ending, gm->bestending);
    return EndingKind::alone;  // no level state: no hearts
}

const char* EndingName(EndingKind kind) {
    switch (kind) {
        case EndingKind::alone: return "alone";
        case EndingKind::bad: return "bad";
        case EndingKind::good: return "good";
        case EndingKind::best: return "best";
    }
    return "alone";
}

void ShowEnding::OnEnable() {
    finished_ = false;
    StartCoroutine(DelayEnding());
}

Routine ShowEnding::DelayEnding() {
    if (TimelineEvent* te = TimelineEvent::instance.get()) te->EndingStop();
    GameManager* gm = GameManager::instance.get();
    // Read once here, so the count and the choice of sounds use the same number even if headSum
    // changes during the reveal.
    const int score = gm ? gm->headSum : 0;
    Log::Info("ShowEnding: the reveal counts to " + std::to_string(score));

    if (auto* bar = Slider.get()) {
        bar->SetValue(0);
        // Read back from the slider, so the count starts from the value it really holds after
        // being set.
        startValue = bar->value();
    } else {
        startValue = 0;
    }
    duration = kCountSeconds;
    elapsed = 0;
    if (Text* t = scoreText.get()) t->text = std::to_string(0);
    targetValue = static_cast<float>(score);
    for (const Ref<Text>* title : {&alonending, &badending, &goodending, &bestending})
        if (Text* t = title->get()) t->transform().localScale = glm::vec3(kTitleScale);

    co_await Wait(kBeforeCount);
    SetShown(fxhut.get(), true);
    PlaySound("SHOW_SCORE_HEAD");

    while (elapsed < duration) {
        elapsed += world().time().deltaTime;
        // The last frame usually overshoots the duration; the clamp stops the count at the target.
        // Starting from 0 with a score of 80, 2.5 of the 5 seconds give t = 0.5 and a value of 40.
        float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
        if (auto* bar = Slider.get()) {
            bar->SetValue(startValue + (targetValue - startValue) * t);
            // The text follows the slider's own value with the fraction cut off, so without a
            // slider it stays at 0.
            if (Text* st = scoreText.get())
                st->text = std::to_string(static_cast<int>(std::trunc(bar->value())));
        }
        co_await NextFrame();
    }

    SetShown(fxno.get(), true);
    PlaySound("SHOW_SCORE_HEAD");

    // Classified afresh from the level state, as the closing panel does.
    EndingKind kind = ClassifyCurrentEnding();
    // Both arrays must list the endings in the order of EndingKind's values, because earned
    // indexes them.
    const Ref<Text>* labels[] = {&alonending_Show, &badending_Show, &goodending_Show, &bestending_Show};
    const Ref<Text>* titles[] = {&alonending, &badending, &goodending, &bestending};
    const int earned = static_cast<int>(kind);
    for (int i = 0; i < 4; ++i) SetShown(*labels[i], i == earned);
    // All titles are hidden first, so one left visible earlier cannot stand beside the earned one.
    for (int i = 0; i < 4; ++i) SetShown(*titles[i], false);
    Text* title = titles[earned]->get();
    ob = title ? &title->gameObject() : nullptr;
    SetShown(*titles[earned], true);
    if (auto* bar = Slider.get()) bar->SetValue(targetValue);

    // Ten steps of 0.1 take the title from 1.263641 to about 2.263641 in at least 0.2 seconds.
    for (step = 0; step < 10; ++step) {
        co_await Wait(kGrowStep);
        Grow(ob.get(), kGrowBy);
    }

    // Started without being awaited, so the title pulses while the sounds and waits below go on.
    // It begins only after the growth loop, as both change the same scale.
    if (ob) StartCoroutine(DelayEnding(ob));

    if (score >= kSuccessScore) {
        PlaySound("SHOW_SCORE_ZE");
        co_await Wait(2.5);
        PlaySound("SHOW_SCORE_VOTAY");
        co_await Wait(5.0);
    } else {
        PlaySound("SHOW_SCORE_FALSE");
        co_await Wait(5.0);
    }

    SetShown(succesOb.get(), true);
    co_await Wait(4.0);

    // Playback resumes before finished_ is set; without a timeline event or director the reveal
    // still finishes.
    if (TimelineEvent* te = TimelineEvent::instance.get())
        if (PlayableDirector* d = te->director.get()) d->Play();
    finished_ = true;
}

// Five steps up and five down change the scale by 0.5 and bring it back, so each cycle ends at the
// size it began with. Twenty cycles of ten 0.02-second waits last at least 4 seconds. The title is
// taken by value, so the coroutine keeps its own reference across its waits.
Routine ShowEnding::DelayEnding(Ref<GameObject> title) {
    for (int cycle = 0; cycle < 20; ++cycle) {
        for (int i = 0; i < 5; ++i) {
            co_await Wait(kGrowStep);
            Grow(title.get(), kGrowBy);
        }
        for (int i = 0; i < 5; ++i) {
            co_await Wait(kGrowStep);
            Grow(title.get(), -kGrowBy);
        }
    }
}

}  // namespace kemora
