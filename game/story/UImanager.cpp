// Level UI: question open, reveal, closing, fade, pause and leave.
#include "game/story/UImanager.h"


#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ads/AdmobManager.h"
#include "game/progress/KemoraData.h"
#include "game/progress/MainSetup.h"
#include "game/progress/Screenshots.h"
#include "game/progress/StoryChoices.h"
#include "game/story/AnswerLevel.h"
#include "game/story/Memories.h"
#include "game/story/EndGame.h"
#include "game/story/Ending.h"
#include "game/story/GameManager.h"
#include "game/story/MemoryRun.h"
#include "game/story/Services.h"
#include "game/story/StoryConstants.h"
#include "game/story/TimeScaleOwner.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UiStateAnimator.h"

namespace kemora {

// Runs the level's panels: the question, the fade, the pause panel and the way home. PlayGAME
// picks the level's answer record and fills `question` with its hidden answers, ShowMenu reveals
// them one after another, and OnChose closes them and passes the verdict to TimelineEvent, which
// plays the branch. Start must have filled answerLevels before a question opens, as the level
// number is the index into it. Pausing stops both the time scale and the live director.
Ref<UImanager> UImanager::instance;
Event<> UImanager::onSettingsRefresh;
std::function<void()> UImanager::reopenAvatarSetup;
std::function<void()> UImanager::openSettings;
// Lets OnContinue know that a choice card is still open. Calling an empty std::function throws, so
// it is tested first, and an unset one counts as no card.
std::function<bool()> UImanager::choiceUp;

namespace {
// A button on the answer itself wins over one on a child. The result can be null, and callers test
// it.
Button* ButtonOf(GameObject* answer) {
    if (!answer) return nullptr;
    if (Button* b = answer->GetComponent<Button>()) return b;
    return answer->GetComponentInChildren<Button>(true);
}
}  // namespace

void UImanager::Awake() {
    if (!instance) instance = this;
}

void UImanager::Start() {
    answerLevels.clear();
    if (contentAnswerLevel) {
        for (Transform* child : contentAnswerLevel->transform().children()) {
            AnswerLevel* r = child->gameObject().GetComponent<AnswerLevel>();
            // A child without a record takes no index: with the children record, decoration,
            // record, the second record belongs to level 1, not 2. The order of the records in the
            // scene therefore decides which level they serve.
            if (!r) continue;
            r->mAinMan.Apply();
            r->mainGirl.Apply();
            answerLevels.emplace_back(r);
        }
    }
    // Phones get the advert buttons and desktops the plain skip button. Without a MainSetup the
    // buttons stay as the scene set them.
    if (MainSetup::instance) {
        bool phone = MainSetup::instance->isMobile;
        if (skipBtn) skipBtn->SetActive(!phone);
        if (skipBtnADS) skipBtnADS->SetActive(phone);
        if (interBtn) interBtn->SetActive(phone);
        if (phone) {
            GameManager* gm = GameManager::instance.get();
            // The last level shows the "continued" label whatever the ad settings say; other
            // levels follow continuedMiniGame.
            bool continued = (gm && gm->indexTimeLinelevel == story::kLastLevel) ||
                             (AdmobManager::instance && AdmobManager::instance->admodSetup.continuedMiniGame);
            if (skipTxxt) skipTxxt->SetActive(!continued);
            if (continuedTxxt) continuedTxxt->SetActive(continued);
        }
    }
}

void UImanager::Update() {
    // Escape pauses unless a panel over the level (the backlog) takes it first; on the pause
    // panel it continues (a panel opened over the pause panel takes its own Escape first).
    if (world().input().GetKeyDown(Key::Escape) && !(escapeTaken && escapeTaken())) {
        world().input().UseKey(Key::Escape);
        // At the closing panel the story is over: Escape takes its one way out, home.
        if (ShownEnding()) {
            Log::Info("UImanager: Escape at the closing panel goes home");
            OnBackHome();
        } else if (exitPanel && exitPanel->activeSelf()) {
            OnContinue();
        } else {
            OnExit();
        }
    }
    if (world().input().GetKeyDown(Key::C)) screenshots::Take();  // the same key as the menu's
}

// With no live story director the answer counts as right.
bool UImanager::isCorect() const {
    const LevelPhase* p = TimelineEvent::livePhase();
    return !p || p->verdictRight();
}

bool UImanager::questionUp() const { return contentAnswerLevel && contentAnswerLevel->activeInHierarchy(); }

void UImanager::PlayGAME() {
    int level = GameManager::instance ? GameManager::instance->indexTimeLinelevel : 0;
    if (level < 0 || level >= static_cast<int>(answerLevels.size()) || !answerLevels[static_cast<size_t>(level)])
        Log::Warning("UImanager: no question record for level " + std::to_string(level));
    for (size_t i = 0; i < answerLevels.size(); ++i) {
        AnswerLevel* r = answerLevels[i].get();
        if (!r) continue;
        if (static_cast<int>(i) == level) {
            r->gameObject().SetActive(true);
            question.clear();
            // The answers are the record's direct children, in scene order, which is also the
            // order they are revealed in.
            for (Transform* child : r->transform().children()) question.emplace_back(&child->gameObject());
        } else {
            r->gameObject().SetActive(false);
        }
    }
    // The answers start hidden even though their record is now active; DeLayShow switches them on
    // one at a time.
    for (auto& q : question)
        if (q) q->SetActive(false);
    if (AMIN) AMIN->Play("Show");
}

void UImanager::ShowMenu() { StartCoroutine(DeLayShow()); }

Routine UImanager::DeLayShow() {
    Services::PlaySFXUI("SHOW_MENU");
    for (auto& q : question) {
        if (!q) continue;
        q->transform().localScale = glm::vec3(0.0f);
        // DelayEndQuestion switched the buttons off when the last question closed, so they are
        // made usable again here.
        if (Button* b = ButtonOf(q.get())) b->interactable = true;
    }
    // The loop runs over a copy, because PlayGAME can refill `question` during the waits and that
    // would invalidate the iteration.
    std::vector<Ref<GameObject>> answers = question;
    for (auto& q : answers) {
        co_await Wait(1.5);
        if (!q) continue;
        q->SetActive(true);
        for (int i = 0; i < 10; ++i) {
            if (q) q->transform().localScale += glm::vec3(0.1f);
            co_await Wait(0.02);
        }
    }
    Log::Info("SHOW XONG");
    co_await Wait(0.5);
    if (LevelPhase* p = TimelineEvent::livePhase()) p->OpenAnswers();
}

void UImanager::OnChose(AnswerLevel* answer, Text* conten, bool verdict) {
    StartCoroutine(DelayEndQuestion(answer, conten, verdict));
}

// The answer and its text are taken as Ref values, since the routine runs on long after OnChose
// has returned and either object may be gone by then.
Routine UImanager::DelayEndQuestion(Ref<AnswerLevel> answer, Ref<Text> conten, bool verdict) {
    Services::StopUi();
    if (answer) Log::Info(answer->gameObject().name);
    // All the buttons are switched off before the first wait, so a second click cannot start
    // another closing.
    for (auto& q : question)
        if (Button* b = ButtonOf(q.get())) b->interactable = false;
    co_await Wait(0.5);
    Log::Info(verdict ? "Correct" : "Wrong");
    std::vector<Ref<GameObject>> answers = question;
    for (auto& q : answers) {
        for (int i = 0; i < 10; ++i) {
            if (q) q->transform().localScale -= glm::vec3(0.1f);
            co_await Wait(0.01);
        }
        if (q) q->SetActive(false);
    }
    std::string chosen = conten ? conten->text : "";
    textChose = answerChose = chosen;
    std::string set, type;
    // An answer without an Ending, or without a record for this girl, counts as best for the
    // branch. Only one that has an Ending can be marked as a best answer below.
    bool best = true;
    Ending* e = conten ? conten->GetComponent<Ending>() : nullptr;
    GirlType g = GameManager::instance ? GameManager::instance->girlType : GirlType::dreamy;
    if (e) {
        set = e->EndingName;
        if (const EnDingForTextAnser* rec = e->ForGirl(g)) {
            type = rec->ending;
            best = rec->isBestEnding;
        }
    }
    Log::Info("ktt " + type);
    if (verdict && e && best && GameManager::instance)
        Memories::MarkBestAnswer(static_cast<int>(g), GameManager::instance->indexTimeLinelevel);
    // The story remembers the answer (outside a memory run, which replays what was lived).
    if (e && e->answerIndex >= 0 && GameManager::instance && !MemoryRun::active())
        StoryChoices::Chosen(static_cast<int>(g), GameManager::instance->indexTimeLinelevel, e->answerIndex,
                             !verdict ? Verdict::wrong : best ? Verdict::best : Verdict::right);
    // The branch starts here, about 1.5 s before the panel's closing animation, so the story is
    // already moving behind it.
    if (TimelineEvent* te = TimelineEvent::instance.get()) te->PlayChosen(answer.get(), set, type, {verdict, best});
    co_await Wait(1.5);
    if (AMIN) AMIN->Play("Close");
    co_await Wait(0.5);
}

// Darkens for half the given time, holds, then clears for the other half. The hold comes on top: a
// total of 2.5 gives 1.25 s each way plus kFadeBlackHold. With a total of 0 both loops are
// skipped, so nothing is divided by zero.
Routine UImanager::FadeBlackRoutine(float totalTime) {
    float half = totalTime * 0.5f;
    Image* img = panel.get();
    if (!img) co_return;
    glm::vec4 color = img->color;
    img->gameObject().SetActive(true);
    float t = 0;
    while (t < half) {
        t += Time::deltaTime();
        // The last frame can carry t past half, so the ratio is clamped to 1. Only the alpha
        // changes; the panel keeps its own colour.
        if (panel) panel->color = glm::vec4(glm::vec3(color), std::clamp(t / half, 0.0f, 1.0f));
        co_await NextFrame();
    }
    co_await Wait(story::kFadeBlackHold);
    t = 0;
    while (t < half) {
        t += Time::deltaTime();
        if (panel) panel->color = glm::vec4(glm::vec3(color), 1.0f - std::clamp(t / half, 0.0f, 1.0f));
        co_await NextFrame();
    }
    if (panel) panel->gameObject().SetActive(false);
}

void UImanager::FadeBlack(float totalTime) { StartCoroutine(FadeBlackRoutine(totalTime)); }

void UImanager::OnExit() {
    if (exitPanel) exitPanel->SetActive(true);
    timescale::SetPaused(true);
    if (TimelineEvent::instance && TimelineEvent::instance->director) TimelineEvent::instance->director->Pause();
}

void UImanager::OnContinue() {
    timescale::SetPaused(false);  // a runner's raised pace comes back with the game
    if (exitPanel) exitPanel->SetActive(false);
    TimelineEvent* te = TimelineEvent::instance.get();
    // The timeline goes on only if nothing else is holding it. Pausing during an open question and
    // continuing must leave the director paused, or the story would run on behind the answers.
    if (te && te->director && !questionUp() && !te->miniGameShowing() && !(choiceUp && choiceUp())) te->director->Play();
    onSettingsRefresh.Invoke();
}

void UImanager::OnBackHome() {
    // The pause request is dropped before the scene changes, so the home scene does not start with
    // time standing still.
    timescale::Reset();
    world().LoadScene(0);
    Services::HideBanner();
}

void UImanager::OnChangeAvt() {
    if (reopenAvatarSetup) reopenAvatarSetup();
}

void UImanager::OnSettings() {
    if (openSettings) openSettings();
}

void UImanager::OnShowInterOnmenuClick() { Services::OnShowInterOnmenuClick(); }

}  // namespace kemora
