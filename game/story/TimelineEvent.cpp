// Story director: level start, branch selection, question point, branch replay, mini-game
// hand-over, level end and the advance to the next level's timeline.
#include "game/story/TimelineEvent.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/timeline/PlayableDirector.h"
#include "game/ads/AdmobManager.h"
#include "game/progress/KemoraData.h"
#include "game/progress/MainSetup.h"
#include "game/story/AnswerLevel.h"
#include "game/story/EndGame.h"
#include "game/story/GameManager.h"
#include "game/story/MemoryRun.h"
#include "game/story/HeadEffctUi.h"
#include "game/story/Services.h"
#include "game/story/StoryConstants.h"
#include "game/story/StoryPlugins.h"
#include "game/story/UImanager.h"

namespace kemora {

// Takes a level from its start to the next one. LoadGame makes the level's director live and plays
// it; markers on that timeline then call back in through CallOperation to stop at the question,
// hand over to the runner or end the level. PlayChosen restarts the same timeline from the
// question with another group of tracks, and NeckTimelineDelay pays, fades and enters the next
// level. These steps share `director`, `phase_` and the game manager's indexTimeLinelevel. A level
// has to be entered before a group is chosen, because the muting acts on the live director's
// timeline.
Ref<TimelineEvent> TimelineEvent::instance;

namespace {

// The ad settings as read at each use; the defaults stand in when no ad manager is live.
AdmodSetup CurrentAdSetup() {
    return AdmobManager::instance ? AdmobManager::instance->admodSetup : AdmodSetup{};
}

// The level object is the director's parent. The result is null for a missing director and for one
// without a parent, so callers test it before switching the level on or off.
GameObject* ParentObject(PlayableDirector* d) {
    if (!d) return nullptr;
    Transform* p = d->transform().parent();
    return p ? &p->gameObject() : nullptr;
}

// Every level timeline but `keep` stops and its level object is hidden.
void StopAllBut(const std::vector<Ref<PlayableDirector>>& all, PlayableDirector* keep) {
    // With `keep` null, as past the last level, no timeline is spared and all the levels go dark.
    // Empty slots in the list are skipped.
    for (size_t i = 0; i < all.size(); ++i) {
        PlayableDirector* other = all[i].get();
        if (!other || other == keep) continue;
        other->SetEnabled(false);
        if (GameObject* p = ParentObject(other)) p->SetActive(false);
    }
}

void StartFade(float total) {
    if (UImanager* ui = UImanager::instance.get()) ui->FadeBlack(total);
}

// The time of a timeline's question marker (its first one), or none.
std::optional<double> QuestionTime(const PlayableDirector& d) {
    // Looks through the leaf tracks and keeps the smallest time, since the markers may sit on
    // different tracks: markers at 42 and 30 give 30. A director without a timeline gives none,
    // the same as a timeline without the marker.
    if (!d.playableAsset) return std::nullopt;
    std::optional<double> at;
    for (TrackAsset* t : d.playableAsset->LeafTracks())
        for (const TimelineMarker& m : t->markers)
            if (m.operation == "StopAndShowMenu" && (!at || m.time < *at)) at = m.time;
    return at;
}

}  // namespace

void TimelineEvent::Awake() {
    if (!instance) instance = this;
}

// `director` is assigned even when the level has no timeline, so nothing stays live past the end
// and later calls stop at their null checks. It is set before prepareLevel runs, so the callback
// already finds the new level's director there.
PlayableDirector* TimelineEvent::EnterLevel(int index) {
    PlayableDirector* d = DirectorAt(index);
    StopAllBut(allTimeLine, d);
    director = d;
    if (d && prepareLevel) prepareLevel(index);
    return d;
}

// Null both for an index outside the list and for an empty slot inside it, so callers need only
// one test.
PlayableDirector* TimelineEvent::DirectorAt(int index) const {
    if (index < 0 || index >= static_cast<int>(allTimeLine.size())) return nullptr;
    return allTimeLine[static_cast<size_t>(index)].get();
}

bool TimelineEvent::miniGameShowing() const { return miniGame && miniGame->activeInHierarchy(); }

// Without a game manager the story starts at level 0. A finished story has no timeline at its own
// index, which is what sends it to ReplayEnding; if the list did hold one there, it would play
// like a normal level.
void TimelineEvent::LoadGame() {
    GameManager* gm = GameManager::instance.get();
    int index = gm ? gm->indexTimeLinelevel : 0;
    if (gm && index >= story::kFinishedLevel && !DirectorAt(index) && DirectorAt(story::kLastLevel)) {
        ReplayEnding();
        return;
    }
    PlayableDirector* d = EnterLevel(index);
    if (!d) {
        // Past the last level (a finished story): no timeline starts; the player goes home.
        Log::Info("TimelineEvent: no timeline for level " + std::to_string(index));
        if (UImanager* ui = UImanager::instance.get()) ui->OnExit();
        return;
    }
    if (GameObject* p = ParentObject(d)) p->SetActive(true);
    d->gameObject().SetActive(true);
    d->SetEnabled(true);
    // A level opens on the group "ending1". The choice is made after EnterLevel, which prepares
    // the timeline, and before Play, so no track of another group is heard or seen first.
    SetOnlyGroupActive("ending1");
    d->Stop();
    d->Play();
    // The check for an interrupted runner waits a second, so the level is already playing when
    // StopFall pauses it.
    Invoke(1.0, [this] { CheckPlayMiniGame(); });
}

void TimelineEvent::ReplayEnding() {
    // A finished story entered again ("see the ending"): the last level plays once more from
    // its question on, and the heart score picks the same ending branch as the first time. The
    // level is held at the last one in memory only; its end stores the finished level again.
    GameManager* gm = GameManager::instance.get();
    // LoadGame has already checked the game manager and the last level's director before coming
    // here, so neither is tested again. A new caller would have to make the same checks.
    gm->indexTimeLinelevel = story::kLastLevel;
    PlayableDirector* d = EnterLevel(story::kLastLevel);
    if (GameObject* p = ParentObject(d)) p->SetActive(true);
    d->gameObject().SetActive(true);
    d->SetEnabled(true);
    std::optional<double> q = QuestionTime(*d);
    // The phase gives PlayChosen its start time, so the question time must be in place before
    // Play. A timeline without a question marker uses 0.
    phase_.SetQuestionTime(q.value_or(0.0));
    Log::Info("TimelineEvent: the finished story plays its ending again from " + std::to_string(lastTimeStop()) + " s");
    // There is no answer to pass here: with the level held at the last one, PlayChosen takes its
    // group from LastLevelGroup, so the empty names do no harm.
    Play(nullptr, "", "", true);
}

// Takes up a runner that was in progress when the level was last left, which the stored value 1
// stands for. The resumed flag is cleared first, so a normal start does not inherit it from an
// earlier load.
void TimelineEvent::CheckPlayMiniGame() {
    phase_.SetResumedRun(false);
    GameManager* gm = GameManager::instance.get();
    if (!gm || gm->indexTimeLinelevel > story::kLastLevel || KemoraData::GetMiniGamePlaying() != 1) return;
    if (gm->indexTimeLinelevel == story::kLastLevel) {
        // The last level is first moved to its own resume time and given a second to play from
        // there before the hand-over. Other levels hand over at once from where they are.
        if (director) director->SetTime(story::kLastLevelResumeTime);
        phase_.SetResumedRun(true);
        Invoke(1.0, [this] { StopFall(); });
        return;
    }
    phase_.SetResumedRun(true);
    StopFall();
}

// The phase decides whether the question may show. When it refuses, neither the panel opens nor
// the timeline pauses, and the story runs on through the marker.
void TimelineEvent::StopAndShowMenu() {
    // Without a director the question still shows; the restart point stays as it was.
    const bool show = director ? phase_.ReachQuestion(director->time()) : phase_.ReachQuestion(lastTimeStop());
    if (show) {
        if (UImanager* ui = UImanager::instance.get()) ui->PlayGAME();
        if (director) director->Pause();
    }
    Log::Info("StopAndShowMenu Call checkkk");
}

// Opens the question panel without asking the phase and without pausing the timeline, unlike
// StopAndShowMenu.
void TimelineEvent::ShowMenu() {
    if (UImanager* ui = UImanager::instance.get()) ui->PlayGAME();
}

// Picks the row by heart score and the column by girl. Both limits belong to the better row: for
// girl 1 a score just under `bad` gives "false1.2", exactly `bad` gives "false2.2" and exactly
// `good` gives "ending2". The game manager's own limits take precedence over the constants.
std::string TimelineEvent::LastLevelGroup(int h, int girl) const {
    GameManager* gm = GameManager::instance.get();
    int bad = gm ? gm->badEnding : story::kBadEnding;
    int good = gm ? gm->ending : story::kGoodEnding;
    static const char* const kAlone[] = {"false1.1", "false1.2", "false1.3"};
    static const char* const kBad[] = {"false2.1", "false2.2", "false2.3"};
    static const char* const kYes[] = {"ending1", "ending2", "ending3"};
    if (girl < 0 || girl > 2) return "";
    if (h < bad) return kAlone[girl];
    if (h < good) return kBad[girl];
    return kYes[girl];
}

// Only `best` comes from the caller; whether the answer was right is read from the phase, so the
// phase must already hold the verdict this branch should follow.
void TimelineEvent::Play(AnswerLevel* answerLevel, const std::string& endingSet, const std::string& endingTypetex,
                         bool best) {
    PlayChosen(answerLevel, endingSet, endingTypetex, {phase_.verdictRight(), best});
}

// Starts the branch that follows an answer. The group name is the first one that is not empty:
// endingTypetex, then endingSet, then the girl's story from the answer record, where the verdict
// picks endingStory or falseStory.
void TimelineEvent::PlayChosen(AnswerLevel* answerLevel, const std::string& endingSet,
                               const std::string& endingTypetex, LevelPhase::Verdict verdict) {
    const double from = phase_.StartBranch(verdict);
    GameManager* gm = GameManager::instance.get();
    GirlType g = gm ? gm->girlType : GirlType::dreamy;
    std::string story;
    if (answerLevel)
        if (const GirlTypeData* d = answerLevel->ForGirl(g)) story = verdict.right ? d->endingStory : d->falseStory;
    std::string group = !endingTypetex.empty() ? endingTypetex : !endingSet.empty() ? endingSet : story;
    // At the last level the heart score overrides the name found above, whatever was answered. An
    // unknown girl yields an empty name here and leaves the earlier choice standing.
    if (gm && gm->indexTimeLinelevel == story::kLastLevel) {
        std::string last = LastLevelGroup(gm->headSum, static_cast<int>(g));
        if (!last.empty()) group = last;
    }
    Log::Info("ktt 2 " + group);
    // The tracks are muted before the director restarts, so the branch plays with the right group
    // from its first frame.
    SetOnlyGroupActive(group);
    if (director) {
        director->Stop();
        director->SetTime(from);
        director->Play();
    }
    phase_.BranchPlaying();
}

// Hands the story to the runner if the phase allows it. When a later condition fails, the timeline
// has not been paused yet, so the story simply plays on.
void TimelineEvent::StopFall() {
    if (!phase_.ReachRunner()) return;
    GameManager* gm = GameManager::instance.get();
    AdmodSetup setup = CurrentAdSetup();
    // The level limit is inclusive: with levelShowMiniGame at 3, levels 0 to 2 play on and level 3
    // is the first to hand over.
    if (!setup.canShowMiniGame || !gm || gm->indexTimeLinelevel < setup.levelShowMiniGame) return;
    // The interface is looked up before DelayEnd starts, because DelayEnd pauses the director at
    // its beginning and a missing runner would leave the story standing there.
    if (!miniGame || !miniGame->GetComponent<MiniGameHandOver>()) {
        Log::Warning("StopFall: no mini-game in this scene; the story plays on");
        return;
    }
    StartCoroutine(DelayEnd());
    phase_.RunnerStarted();
}

// Covers the switch to the runner with a fade: the timeline pauses, the runner is centred on the
// camera, shown after one second and started after another. Objects are tested again after the
// waits because they can disappear in the meantime.
Routine TimelineEvent::DelayEnd() {
    if (director) director->Pause();
    StartFade(2.5f);
    Camera* cam = Camera::main();
    if (miniGame && cam) {
        glm::vec3 p = miniGame->transform().position();
        // Only x and y follow the camera; the runner keeps its own depth.
        glm::vec3 c = cam->transform().position();
        // At the view's centre, which an upright view lowers (Camera::viewDrop; 0 in landscape).
        miniGame->transform().SetPosition({c.x, c.y - cam->viewDrop(), p.z});
    }
    // The fade of 2.5 s darkens over its first 1.25 s, so after one second the cover is at about
    // 1.0 / 1.25 = 0.8 when the runner appears beneath it.
    co_await Wait(1.0);
    // The runner uses an orthographic size of 4.5; NeckTimelineDelay sets 4.0 again when it enters
    // the next level.
    if (Camera* c = Camera::main()) c->orthographicSize = 4.5f;
    if (!miniGame) co_return;
    miniGame->SetActive(true);
    auto* handOver = miniGame->GetComponent<MiniGameHandOver>();
    if (!handOver) co_return;
    if (GameObject* panel = handOver->gameOPanel()) panel->SetActive(true);
    co_await Wait(1.0);
    if (miniGame)
        if (auto* h = miniGame->GetComponent<MiniGameHandOver>()) h->ShowMiniGame();
}

// Resumes the story just past the point where it was held: a timeline paused at 42.0 goes on from
// about 42.1. The small step keeps the marker that stopped it from standing at the restart time.
// The time is read before Stop and set after it.
void TimelineEvent::BackStory() {
    if (!director) return;
    double t = director->time();
    director->Stop();
    director->SetTime(t + kRestartOffset);
    director->Play();
}

// The marker's number is ignored; the level that ends is the game manager's current one.
void TimelineEvent::NeckTimeLine(int) {
    StartCoroutine(NeckTimelineDelay());
    Log::Info("NeckTimeLine Call checkkk");
}

// The limit is inclusive, and without a live ad manager nothing is shown; the default settings do
// not stand in here as they do for the runner.
void TimelineEvent::ApplyInterstitialRule() {
    GameManager* gm = GameManager::instance.get();
    if (AdmobManager::instance && gm && gm->indexTimeLinelevel >= AdmobManager::instance->admodSetup.firstLevelShow)
        Services::ShowAdInter();
}

// Ends a level in order: pay the hearts, fade out, then advance while the screen is dark. Three
// cases leave early: the story's closing panel, a memory run, and a game manager that is gone
// after the waits.
Routine TimelineEvent::NeckTimelineDelay() {
    GameManager* gm = GameManager::instance.get();
    UImanager* ui = UImanager::instance.get();
    if (!gm || !ui) co_return;
    // The level is copied before the waits, so the payout and the memory log refer to the level
    // that ended.
    int level = gm->indexTimeLinelevel;
    // A level replayed from the memories pays nothing, shows no advert and goes home at its end.
    const bool memory = MemoryRun::level() >= 0;
    // The story is over and its closing panel shows: the panel stays, lit and working, for as
    // long as the player stays on it; only the finished level is stored and reported.
    EndGame* closing = EndGame::shown.get();
    if (!memory && level == story::kLastLevel && closing) {
        if (director) director->Pause();
        if (!closing->gameObject().activeSelf()) closing->gameObject().SetActive(true);
        // The stored level is only ever raised here. The level in memory is not advanced, since no
        // further timeline is entered from the closing panel.
        if (KemoraData::GetLevel() < story::kFinishedLevel) KemoraData::SetLevel(story::kFinishedLevel);
        Log::Info("TimelineEvent: the story is over; the closing panel stays until the player leaves it");
        Services::SendOtherEvent("vừa xong màn " + std::to_string(story::kFinishedLevel) + " đIỂM " +
                                 std::to_string(KemoraData::GetHeadSum()));
        Services::LogLevel(story::kFinishedLevel);
        co_return;
    }
    // A missing MainSetup counts as not desktop.
    const bool desktop = MainSetup::instance && !MainSetup::instance->isMobile;
    const LevelPhase::Payout pay = phase_.LevelEnd(level, memory, desktop);
    // With hearts to show, the fade waits until their presentation has had its time; otherwise it
    // starts at once, ahead of any advert.
    if (pay.hearts > 0) {
        if (pay.interstitial) ApplyInterstitialRule();
        if (HeadEffctUi* heads = ui->headEffctUi.get()) heads->ShowEffct(pay.hearts);
        if (MainSetup::instance) {
            // On phones the presentation's offer holds the story until the player (or the
            // advert's reward) lets it go on.
            if (MainSetup::instance->isMobile)
                if (HeadEffctUi* heads = HeadEffctUi::instance.get()) co_await heads->Held();
            co_await Wait(story::kHeartsShowing);
        }
        StartFade(story::kLevelEndFade);
        co_await Wait(story::kAdvanceAfterFade);
    } else {
        StartFade(story::kLevelEndFade);
        if (pay.interstitial) ApplyInterstitialRule();
        co_await Wait(story::kAdvanceAfterFade);
    }
    // The advance, in the black part of the fade.
    gm = GameManager::instance.get();
    if (!gm) co_return;
    if (memory) {
        Log::Info("MEMORY RUN: level " + std::to_string(level) + " is over; back to the memories");
        if (UImanager* home = UImanager::instance.get()) home->OnBackHome();
        co_return;
    }
    // A heart presentation still on screen ends here, its gain stored before the new level is.
    if (HeadEffctUi* heads = HeadEffctUi::instance.get()) heads->EndPresentation();
    if (director) director->SetEnabled(false);
    gm->indexTimeLinelevel += 1;
    // The new level is stored before its timeline starts, so a player who leaves in its first
    // moments comes back to it and not to the level just finished.
    KemoraData::SetLevel(gm->indexTimeLinelevel);
    Log::Info("NeckTimeLine Call checkkk 2");
    int next = gm->indexTimeLinelevel;
    PlayableDirector* d = EnterLevel(next);
    if (d) {
        if (GameObject* p = ParentObject(d)) p->SetActive(true);
        if (Camera* cam = Camera::main()) cam->orthographicSize = 4.0f;
        d->SetEnabled(true);
        // The opening director is switched off so that it does not run beside the level's own.
        if (directorStart) directorStart->SetEnabled(false);
        d->Stop();
        SetOnlyGroupActive("ending1");
        // The chapter card's start time is set between Stop and Play, so playback begins there and
        // the part before it is skipped.
        if (next == story::kChapterCardLevel) d->SetTime(story::kChapterCardTime);
        d->Play();
    } else {
        // Past the last timeline (the finished story): the stored level stays written, no
        // timeline starts and the pause panel offers the way home.
        Log::Info("TimelineEvent: no timeline for level " + std::to_string(next));
        ui = UImanager::instance.get();
        if (ui) ui->OnExit();
    }
    // The number reported is the level entered, not the one finished: when level 4 ends, both
    // calls carry 5. They are also made when the new level has no timeline.
    Services::SendOtherEvent("vừa xong màn " + std::to_string(next) + " đIỂM " +
                             std::to_string(KemoraData::GetHeadSum()));
    Services::LogLevel(next);
}

void TimelineEvent::EndingStop() {
    if (director) director->Pause();
}

void TimelineEvent::Fade(float TM) { StartFade(TM); }

void TimelineEvent::CameraSake() { Services::ShakeCamera(0.2f, 0.2f); }

// manIk is held as a plain component, so the cast gives null both when it is unset and when it
// does not implement the controller interface.
void TimelineEvent::StopIkall() {
    auto* ik = dynamic_cast<PlayerIkControl*>(manIk.get());
    if (!ik) return;
    ik->SetHeadIK(false, nullptr);
    ik->SetRightHandIK(false, nullptr);
    ik->SetLeftHandIK(false, nullptr);
}

// Freezes the character's animator together with the timeline. OnCorrect and OnWrong resume only
// the director, so they do not switch the animator back on.
void TimelineEvent::Stop() {
    if (auto* ik = dynamic_cast<PlayerIkControl*>(manIk.get()))
        if (Animator* a = ik->ikAnimator()) a->SetEnabled(false);
    if (director) director->Pause();
}

// The time is used exactly as given, without the restart offset that BackStory adds.
void TimelineEvent::JumpTime(float tm) {
    if (!director) return;
    director->Stop();
    director->SetTime(tm);
    director->Play();
}

// Moves a low score onto the "ending2" group without a jump in time. A score equal to
// kJumEndingScore or above keeps the current group; without a game manager the switch is made.
void TimelineEvent::JumEnding() {
    GameManager* gm = GameManager::instance.get();
    if (!director || (gm && gm->headSum >= story::kJumEndingScore)) return;
    director->Pause();
    // The time is read before Stop and put back after it, so the new group takes over at the same
    // moment of the story.
    double t = director->time();
    SetOnlyGroupActive("ending2");
    director->Stop();
    director->SetTime(t);
    director->Play();
}

// The name is only compared with the live director's object. Another timeline's name does nothing;
// this does not look it up or switch to it.
void TimelineEvent::PlayTimeLine(const std::string& names) {
    if (!director || director->gameObject().name != names) return;
    director->SetEnabled(true);
    if (directorStart) directorStart->SetEnabled(false);
}

// Changes the level in memory and prepares its timeline, but unlike EnterLevel it neither hides
// the other levels nor stops them, and it does not start playback or store the level.
void TimelineEvent::TetMainTimeLine(int index) {
    if (GameManager* gm = GameManager::instance.get()) gm->indexTimeLinelevel = index;
    director = DirectorAt(index);
    if (director && prepareLevel) prepareLevel(index);
    SetOnlyGroupActive("ending1");
}

void TimelineEvent::SetOnlyGroupActive(const std::string& groupName) {
    if (!director || !director->playableAsset) return;
    if (!director->playableAsset->SoloGroup(groupName)) {
        Log::Warning("Group không tồn tại: " + groupName);
        return;
    }
    Log::Info("Đã bật group: " + groupName + " và tắt toàn bộ group khác!");
}

// Changes one group and leaves the others as they are, where SetOnlyGroupActive picks a single
// one. The flag is set on the group's direct children, and `muted` is the opposite of `active`.
void TimelineEvent::SetGroupActives(const std::string& groupName, bool active) {
    if (!director || !director->playableAsset) return;
    TrackAsset* group = director->playableAsset->FindGroup(groupName);
    if (!group) {
        Log::Warning("Group không tồn tại: " + groupName);
        return;
    }
    for (auto& child : group->children()) child->muted = !active;
    Log::Info(std::string("Đã ") + (active ? "BẬT" : "TẮT") + " group: " + groupName);
}

void TimelineEvent::OnCorrect() {
    if (director) director->Resume();
}

std::function<void(int)> TimelineEvent::onSmallChoice;

// Only reports that the choice was reached; the timeline is not paused here, so holding it is left
// to the callback.
void TimelineEvent::SmallChoice() {
    GameManager* gm = GameManager::instance.get();
    if (onSmallChoice && gm) onSmallChoice(gm->indexTimeLinelevel);
}

void TimelineEvent::OnWrong() {
    if (director) director->Resume();
}

// The one table of what a marker may call: the content checker looks names up in it and the
// markers dispatch through it, so an operation is listed and callable in one line.
namespace {
// Arguments come from content: a number outside the int range counts as 0, never a wild cast.
int WholeArgument(double n) {
    // In C++, casting a double outside the int range is undefined, so the range is tested first.
    // The fraction is dropped, 3.7 becoming 3; both bounds are exclusive, so -2147483648 itself
    // also gives 0.
    return std::isfinite(n) && n > -2147483648.0 && n < 2147483648.0 ? static_cast<int>(n) : 0;
}
}  // namespace

const std::vector<TimelineEvent::MarkerOperation>& TimelineEvent::MarkerOperations() {
    using A = MarkerArgument;
    // Built once, on the first call, and never changed afterwards, so the pointers that
    // FindMarkerOperation returns stay valid. SetGroupActives has no entry, so a marker cannot
    // call it.
    static const std::vector<MarkerOperation> ops = {
        {"LoadGame", [](TimelineEvent& t, const A&) { t.LoadGame(); }},
        {"CheckPlayMiniGame", [](TimelineEvent& t, const A&) { t.CheckPlayMiniGame(); }},
        {"StopAndShowMenu", [](TimelineEvent& t, const A&) { t.StopAndShowMenu(); }},
        {"ShowMenu", [](TimelineEvent& t, const A&) { t.ShowMenu(); }},
        {"StopFall", [](TimelineEvent& t, const A&) { t.StopFall(); }},
        {"SmallChoice", [](TimelineEvent& t, const A&) { t.SmallChoice(); }},
        {"BackStory", [](TimelineEvent& t, const A&) { t.BackStory(); }},
        {"NeckTimeLine", [](TimelineEvent& t, const A& a) { t.NeckTimeLine(WholeArgument(a.number)); }},
        {"EndingStop", [](TimelineEvent& t, const A&) { t.EndingStop(); }},
        {"Fade", [](TimelineEvent& t, const A& a) { t.Fade(static_cast<float>(a.number)); }},
        {"CameraSake", [](TimelineEvent& t, const A&) { t.CameraSake(); }},
        {"StopIkall", [](TimelineEvent& t, const A&) { t.StopIkall(); }},
        {"Stop", [](TimelineEvent& t, const A&) { t.Stop(); }},
        {"JumpTime", [](TimelineEvent& t, const A& a) { t.JumpTime(static_cast<float>(a.number)); }},
        {"JumEnding", [](TimelineEvent& t, const A&) { t.JumEnding(); }},
        {"PlayTimeLine", [](TimelineEvent& t, const A& a) { t.PlayTimeLine(a.text); }},
        {"TetMainTimeLine", [](TimelineEvent& t, const A& a) { t.TetMainTimeLine(WholeArgument(a.number)); }},
        {"SetOnlyGroupActive", [](TimelineEvent& t, const A& a) { t.SetOnlyGroupActive(a.text); }},
        {"OnCorrect", [](TimelineEvent& t, const A&) { t.OnCorrect(); }},
        {"OnWrong", [](TimelineEvent& t, const A&) { t.OnWrong(); }},
    };
    return ops;
}

const TimelineEvent::MarkerOperation* TimelineEvent::FindMarkerOperation(const std::string& name) {
    const auto& ops = MarkerOperations();
    // The std::string comparison matches the text, including case, and not the address of the
    // name.
    auto it = std::find_if(ops.begin(), ops.end(), [&](const MarkerOperation& o) { return name == o.name; });
    return it == ops.end() ? nullptr : &*it;
}

bool TimelineEvent::HasMarkerOperation(const std::string& name) { return FindMarkerOperation(name) != nullptr; }

void TimelineEvent::CallOperation(const TimelineMarker& m) {
    if (const MarkerOperation* op = FindMarkerOperation(m.operation))
        op->call(*this, m.argument);
    else
        Log::Warning("TimelineEvent: no operation \"" + m.operation + "\" for a marker");
}

}  // namespace kemora
