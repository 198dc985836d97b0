// Automated player: choice by strategy, the click through the event system, the stop rules,
// and the run mode's flags.
#include "app/Autoplay.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>

#include "app/App.h"
#include "app/StartAnywhere.h"
#include "app/StoryRunModes.h"
#include "engine/core/ContentFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/services/ads/AdNetwork.h"
#include "engine/services/ads/AdOverlay.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/dialogue/ReadingPace.h"
#include "game/dialogue/ReadingSettings.h"
#include "game/dialogue/TextEffct.h"
#include "game/menu/GirObject.h"
#include "game/menu/MainMenu.h"
#include "game/minigame/MiniGameManager.h"
#include "game/progress/KemoraData.h"
#include "game/progress/MainSetup.h"
#include "game/story/AnswerLevel.h"
#include "game/story/EndGame.h"
#include "game/story/Ending.h"
#include "game/story/GameManager.h"
#include "game/story/HeadEffctUi.h"
#include "game/story/StoryConstants.h"
#include "game/story/UImanager.h"
#include "scenes/Scenes.h"
#include "scenes/level/LevelContent.h"
#include "scenes/level/SmallChoicePanel.h"
#include "scenes/menu/MenuAutoplay.h"

namespace kemora {

int RunCheckContent();  // CheckContent.cpp
int RunCheckStaging();  // CheckContent.cpp

namespace {
constexpr int kStoryEnd = story::kFinishedLevel;
const char* StrategyName(Autoplay::Strategy s) {
    switch (s) {
        case Autoplay::Strategy::Best: return "best";
        case Autoplay::Strategy::Right: return "right";
        case Autoplay::Strategy::Wrong: return "wrong";
        case Autoplay::Strategy::Random: return "random";
        case Autoplay::Strategy::Flavour: return "flavour";
    }
    return "?";
}
}  // namespace

std::optional<Autoplay::Strategy> Autoplay::Parse(const std::string& name) {
    if (name == "best") return Strategy::Best;
    if (name == "right") return Strategy::Right;
    if (name == "wrong") return Strategy::Wrong;
    if (name == "random") return Strategy::Random;
    if (name == "flavour") return Strategy::Flavour;
    return std::nullopt;
}

int Autoplay::Watch(World& world) {
    // Stalls are measured on the unscaled clock: a paused game (time scale 0) still stalls.
    double now = world.time().realtime;
    int level = KemoraData::GetLevel();
    if (level != lastLevel_) {
        lastLevel_ = level;
        lastProgress_ = now;
    }
    if (untilEnding_ && waitAtEnding_) {
        if (const char* ending = ShownEnding()) {
            if (endingShownAt_ < 0) {
                endingShownAt_ = now;
                Log::Info(std::string("AUTOPLAY: the closing panel shows the ") + ending + " ending; left alone from " +
                          std::to_string(now) + " s");
            }
            return -1;
        }
    } else if (untilEnding_ && homeAfterEnding_) {
        if (int status = StepEndingHome(world); status >= 0) return status;
    } else if (untilEnding_) {
        if (const char* ending = ShownEnding()) {
            Log::Info(std::string("AUTOPLAY: the closing panel shows the ") + ending + " ending; heart score " +
                      std::to_string(KemoraData::GetHeadSum()));
            std::cout << ending << std::endl;
            return 0;
        }
    }
    if (untilLevel_ && level >= *untilLevel_) {
        Log::Info("AUTOPLAY: stored level " + std::to_string(level) + " reached; heart score " +
                  std::to_string(KemoraData::GetHeadSum()) + "; game time " + std::to_string(world.time().time) + " s");
        return 0;
    }
    if (level >= kStoryEnd && !untilEnding_) {
        if (untilLevel_) return Fail(world, "the story ended before level " + std::to_string(*untilLevel_));
        Log::Info("AUTOPLAY: the story has ended; heart score " + std::to_string(KemoraData::GetHeadSum()) +
                  "; game time " + std::to_string(world.time().time) + " s");
        return 0;
    }
    if (now - lastProgress_ > kStallSeconds)
        return Fail(world, "no progress for " + std::to_string(static_cast<int>(kStallSeconds)) + " s");
    if (releasePending_) {
        world.input().PointerUp({releaseX_, releaseY_});
        releasePending_ = false;
        return -1;
    }
    if (StepAdverts(world)) return -1;  // a full-screen advert is on top of everything
    if (world.activeSceneIndex() == kMenuScene) {
        // The menu is played as a player does: the girl's card, Play, the loading screen.
        menu_.Step(world, girl_);
        return -1;
    }
    bool runnerOn = runner_.Step(world);
    if (runner_.progress() != runnerProgress_) {
        runnerProgress_ = runner_.progress();
        lastProgress_ = now;
    }
    if (runnerOn) return -1;  // a fall point's runner is on screen
    if (StepRewardOffer(world)) return -1;
    if (StepSmallChoice(world)) {
        lastProgress_ = now;
        return -1;
    }
    if (ReadStep(world)) return -1;  // --reading tap: the line is tapped once read
    GameManager* gm = GameManager::instance.get();
    UImanager* ui = UImanager::instance.get();
    if (answerPending_ && gm && !gm->canClick()) {
        // The game took the answer: that is progress, and the next click is a new one.
        answerPending_ = false;
        ++decisions_;
        lastProgress_ = now;
        NoteClick("");
    }
    if (!gm || !ui || !gm->canClick() || ui->question.empty()) return -1;

    struct Option {
        Text* text;
        bool right, best;
        bool flavour;  // worded in her own surface flavour
    };
    std::vector<Option> options;
    for (auto& q : ui->question) {
        GameObject* a = q.get();
        Text* t = a ? a->GetComponentInChildren<Text>() : nullptr;
        AnswerLevel* rec = a ? a->GetComponentInParent<AnswerLevel>() : nullptr;
        if (!t || !rec) continue;
        bool right = rec->IsRight(*t, gm->girlType);
        Ending* e = t->GetComponent<Ending>();
        const EnDingForTextAnser* er = e ? e->ForGirl(gm->girlType) : nullptr;
        const char* own = kGirlKeys[std::clamp(static_cast<int>(gm->girlType), 0, 2)];
        options.push_back({t, right, right && er && er->isBestEnding, e && e->tone == own});
    }
    if (options.empty()) return -1;
    int pick = -1;
    auto first = [&](auto pred) {
        for (size_t i = 0; i < options.size(); ++i)
            if (pred(options[i])) return static_cast<int>(i);
        return -1;
    };
    switch (strategy_) {
        case Strategy::Best:
            pick = first([](const Option& o) { return o.best; });
            if (pick < 0) pick = first([](const Option& o) { return o.right; });
            break;
        case Strategy::Right: pick = first([](const Option& o) { return o.right; }); break;
        case Strategy::Wrong: pick = first([](const Option& o) { return !o.right; }); break;
        case Strategy::Random: pick = Random::Range(0, static_cast<int>(options.size())); break;
        case Strategy::Flavour:
            pick = first([](const Option& o) { return o.flavour; });
            if (pick < 0) pick = first([](const Option& o) { return o.right; });
            break;
    }
    if (auto chosen = answers_.find(gm->indexTimeLinelevel); chosen != answers_.end() && chosen->second >= 1 &&
                                                               chosen->second <= static_cast<int>(options.size()))
        pick = chosen->second - 1;
    if (pick < 0) pick = 0;
    const Option& o = options[static_cast<size_t>(pick)];
    // The button is the text's parent; its image is what the pointer hits.
    Transform* parent = o.text->transform().parent();
    Graphic* target = parent ? parent->gameObject().GetComponent<Graphic>() : nullptr;
    glm::vec2 p = EventSystem::ScreenCenterOf(target ? *target : static_cast<Graphic&>(*o.text));
    Click(world, p);
    answerPending_ = true;
    char line[512];
    std::snprintf(line, sizeof line, "AUTOPLAY level %d girl %d %s: answer %d/%zu \"%s\" %s%s at (%.0f, %.0f)",
                  gm->indexTimeLinelevel, girl_, StrategyName(strategy_), pick + 1, options.size(),
                  o.text->PlainText().c_str(), o.right ? "right" : "wrong", o.best ? " best" : "", p.x, p.y);
    NoteClick(line);
    return -1;
}

// A smaller choice: the option the list names for its level, else the first (random play:
// any), clicked at its button's centre once the options take a click.
bool Autoplay::StepSmallChoice(World& world) {
    SmallChoicePanel* panel = SmallChoicePanel::instance.get();
    if (!panel || !panel->isOpen()) {
        if (choicePending_) {
            choicePending_ = false;
            NoteClick("");
        }
        return false;
    }
    if (!panel->clickable() || releasePending_ || choicePending_) return true;
    const int count = panel->optionCount();
    int pick = strategy_ == Strategy::Random ? Random::Range(0, count) : 0;
    if (auto c = choices_.find(panel->level()); c != choices_.end() && c->second >= 1 && c->second <= count) pick = c->second - 1;
    Button* b = panel->options[static_cast<size_t>(pick)].get();
    Graphic* g = b ? b->targetGraphic.get() : nullptr;
    if (!g) return true;
    const glm::vec2 p = EventSystem::ScreenCenterOf(*g);
    Click(world, p);
    choicePending_ = true;
    Text* t = b->gameObject().GetComponentInChildren<Text>(true);
    char line[512];
    std::snprintf(line, sizeof line, "AUTOPLAY small choice at level %d girl %d: option %d/%d \"%s\" at (%.0f, %.0f)", panel->level(), girl_,
                  pick + 1, count, t ? t->PlainText().c_str() : "", p.x, p.y);
    NoteClick(line);
    return true;
}

// --- the phone path and the stop rules ---------------------------------------------------

void Autoplay::Click(World& world, glm::vec2 p) {
    // Moves the pointer before pressing and leaves the release to Watch. The position is stored
    // because the target may have moved or gone by then.
    world.input().PointerMove(p);
    world.input().PointerDown(p);
    releasePending_ = true;
    releaseX_ = p.x;
    releaseY_ = p.y;
}

// A click that repeats the last one is not logged again; the count is logged when it changes.
void Autoplay::NoteClick(const std::string& line) {
    // Three equal clicks log the line once and leave repeats_ at 2; the next different line first
    // logs "repeated 2 more times". An empty line writes just that count and forgets the last
    // click, so the same answer given later is logged afresh.
    if (!line.empty() && line == lastClickLine_) {
        ++repeats_;
        return;
    }
    if (repeats_ > 0)
        Log::Info("AUTOPLAY: the click before was repeated " + std::to_string(repeats_) + " more times");
    repeats_ = 0;
    lastClickLine_ = line;
    if (!line.empty()) Log::Info(line);
}

// Interstitials are closed with their close button; a rewarded advert is watched until it
// pays, then closed. True while an advert is on screen.
bool Autoplay::StepAdverts(World& world) {
    if (!MainSetup::IsPhoneBuild()) return false;
    AdOverlay* ad = AdNetwork::Get().TopOverlay();
    if (!ad) return false;
    double now = world.time().realtime;
    // True without a click still holds back the rest of Watch, so nothing beneath the advert is
    // pressed.
    if (ad->rewarded() && !ad->earned()) return true;  // watching
    Button* close = ad->closeButton.get();
    Graphic* g = close ? close->targetGraphic.get() : nullptr;
    // Clicks on the close button are at least half a second apart, on the unscaled clock.
    // lastAdClick_ starts at -10, so the first one is not delayed.
    if (!g || now - lastAdClick_ < 0.5) return true;
    lastAdClick_ = now;
    Click(world, EventSystem::ScreenCenterOf(*g));
    Log::Info(std::string("AUTOPLAY: ") + (ad->rewarded() ? "rewarded advert watched, closed" : "interstitial closed") +
              " (" + ad->unitId() + ")");
    return true;
}

// The level end's rewarded offer on phones: declined (it closes by itself), or watched when
// asked; an advert that is not ready leaves the offer open, and continue goes on.
bool Autoplay::StepRewardOffer(World& world) {
    HeadEffctUi* heads = HeadEffctUi::instance.get();
    GameObject* panel = heads ? heads->rewarPanel.get() : nullptr;
    // Once the panel is gone both fields are reset, which makes the next level's offer a new one.
    if (!panel || !panel->activeInHierarchy()) {
        offerHandled_ = false;
        offerClickAt_ = -1;
        return false;
    }
    double now = world.time().realtime;
    // Presses a named child of the panel. False when the child or its graphic is missing, so the
    // log lines below are written just for real presses.
    auto press = [&](const char* name) {
        Transform* t = panel->transform().Find(name);
        Graphic* g = t ? t->gameObject().GetComponent<Graphic>() : nullptr;
        if (!g) return false;
        Click(world, EventSystem::ScreenCenterOf(*g));
        return true;
    };
    if (watchRewarded_ && !offerHandled_) {
        // Set before the press, so the offer is tried once per showing even if the button cannot
        // be found.
        offerHandled_ = true;
        offerClickAt_ = now;
        if (press("AdsButton")) Log::Info("AUTOPLAY: rewarded offer taken");
        return true;
    }
    // Asked for an advert that never came: the offer holds the story until continue.
    if (offerClickAt_ >= 0 && now - offerClickAt_ > 7.0 && heads->isShowAd) {
        offerClickAt_ = -1;
        if (press("ContinueButton")) Log::Info("AUTOPLAY: no rewarded advert came; continue pressed");
        return true;
    }
    // A declined or already handled offer does not hold the frame: Watch goes on to reading and
    // answering while the panel is open.
    return false;
}

std::string Autoplay::LastState(World& world) const {
    GameManager* gm = GameManager::instance.get();
    std::string s = "stored level " + std::to_string(KemoraData::GetLevel()) + ", heart score " +
                    std::to_string(KemoraData::GetHeadSum()) + ", scene " + std::to_string(world.activeSceneIndex());
    if (gm) s += ", playing level " + std::to_string(gm->indexTimeLinelevel);
    if (MiniGameManager* m = MiniGameManager::instance.get(); m && m->gameObject().activeInHierarchy())
        s += ", runner " + std::to_string(m->score) + "/" + std::to_string(m->pointMax);
    // The phone check comes first, so other builds do not ask the ad network at all.
    if (AdOverlay* ad = MainSetup::IsPhoneBuild() ? AdNetwork::Get().TopOverlay() : nullptr)
        s += std::string(", advert on screen (") + (ad->rewarded() ? "rewarded" : "interstitial") + ")";
    s += ", " + std::to_string(decisions_) + " answers, game time " + std::to_string(static_cast<int>(world.time().time)) + " s";
    return s;
}

int Autoplay::Fail(World& world, const std::string& why) {
    // Writes out any pending repeat count first, so it stands before the error line in the log.
    NoteClick("");
    Log::Error("AUTOPLAY: goal not reached (" + why + "): " + LastState(world));
    return 1;
}

// --until-ending with --autoplay-ending home: the closing panel's Home button is pressed, and
// the run ends in the menu, logging what the girl's card reads, then printing the ending.
int Autoplay::StepEndingHome(World& world) {
    // endingSeen_ doubles as the state: empty until Home is pressed, afterwards the ending to
    // print once the menu is up.
    if (!endingSeen_.empty()) {
        if (world.activeSceneIndex() != kMenuScene) return -1;
        MainMenu* menu = MainMenu::instance.get();
        // Girls count from 1 and cards from 0, so girl 3 reads card 2. The bounds check covers a
        // menu with fewer cards.
        size_t card = static_cast<size_t>(girl_ - 1);
        GirObject* g = menu && card < menu->girls.size() ? menu->girls[card].get() : nullptr;
        if (!g || !g->infoLevel) return -1;
        // The first call that finds the card counts 1 and waits; the second counts 2 and reads it.
        if (++menuFrames_ < 2) return -1;  // the cards fill when the menu starts
        Log::Info("AUTOPLAY menu: card " + std::to_string(girl_) + " reads \"" + g->infoLevel->PlainText() +
                  "\"; stored level " + std::to_string(KemoraData::GetLevel()));
        std::cout << endingSeen_ << std::endl;
        return 0;
    }
    const char* ending = ShownEnding();
    // Watch runs this before its release step, so an earlier press must be finished before Home is
    // pressed.
    if (!ending || releasePending_) return -1;
    Button* home = EndGame::shown ? EndGame::shown->gameObject().GetComponentInChildren<Button>() : nullptr;
    Graphic* g = home ? home->targetGraphic.get() : nullptr;
    if (!g) return -1;
    Click(world, EventSystem::ScreenCenterOf(*g));
    // Kept as a copy, since it is printed later from the menu scene. Being set, it also prevents a
    // second press of Home; if the menu does not come, the stall limit ends the run.
    endingSeen_ = ending;
    Log::Info(std::string("AUTOPLAY: the closing panel shows the ") + ending + " ending; Home pressed");
    return -1;
}

int Autoplay::TimeUp(World& world) {
    if (untilEnding_ && waitAtEnding_ && endingShownAt_ >= 0) {
        const char* ending = ShownEnding();
        if (!ending) return Fail(world, "the closing panel was left alone and is gone");
        Log::Info(std::string("AUTOPLAY: the closing panel still shows the ") + ending + " ending after " +
                  std::to_string(world.time().realtime - endingShownAt_) + " s alone");
        std::cout << ending << std::endl;
        return 0;
    }
    if (!untilLevel_ && !untilEnding_) return 0;
    return Fail(world, "--seconds ran out");
}

// --reading: the run's reading mode. Headless runs default to fast (the story's own timing),
// windowed autoplay to auto; a windowed game without the flag reads the player's setting.
static int ApplyReadingFlag(const Options& o) {
    // An explicit flag wins over the defaults below, so a headless run can still be played in tap
    // mode.
    if (auto r = o.Text("reading")) {
        auto mode = ReadingSettings::ParseMode(*r);
        if (!mode) {
            std::cerr << "kemora: --reading takes fast, auto or tap\n";
            return 2;
        }
        ReadingSettings::Force(mode);
    } else if (o.headless) {
        ReadingSettings::Force(ReadingMode::Fast);
    } else if (o.Has("autoplay")) {
        ReadingSettings::Force(ReadingMode::Auto);
    } else {
        ReadingSettings::SetDefault(ReadingMode::Auto);
    }
    return -1;
}

std::optional<std::map<int, int>> Autoplay::ParseAnswers(const std::string& text) {
    std::map<int, int> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t colon = pair.find(':');
        if (colon == std::string::npos) return std::nullopt;
        std::optional<int> level = ParseIntInRange(pair.substr(0, colon), 0, 999);
        std::optional<int> answer = ParseIntInRange(pair.substr(colon + 1), 1, 64);
        if (!level || !answer) return std::nullopt;
        out[*level] = *answer;
        start = end + 1;
    }
    return out;
}

int StartStoryRunModes(App& app) {
    const Options& o = app.options();
    if (int status = ApplyReadingFlag(o); status >= 0) return status;
    if (auto dir = o.Text("content-dir")) ContentDir::Override(*dir);
    if (o.Has("check-content")) return RunCheckContent();
    if (o.Has("check-staging")) return RunCheckStaging();
    if (int status = StartAnywhereMode(app); status >= 0) return status;
    auto name = o.Text("autoplay");
    if (!name) return -1;
    auto strategy = Autoplay::Parse(*name);
    if (!strategy) {
        std::cerr << "kemora: --autoplay takes best, right, wrong or random\n";
        return 2;
    }
    int girl = o.Has("level") && !o.Has("girl") ? std::clamp(Prefs::GetInt("GIRL_TYPE"), 1, 3) : 1;
    if (auto g = o.Integer("girl")) {
        girl = *g >= 1 && *g <= 3 ? static_cast<int>(*g) : 0;
        if (girl == 0) {
            std::cerr << "kemora: --girl takes 1, 2 or 3\n";
            return 2;
        }
    }
    std::optional<int> until;
    if (auto u = o.Integer("until-level")) {
        if (*u < std::numeric_limits<int>::min() || *u > std::numeric_limits<int>::max()) {
            std::cerr << "kemora: --until-level takes a level number\n";
            return 2;
        }
        until = static_cast<int>(*u);
    }
    Prefs::SetInt("GIRL_TYPE", girl);
    Prefs::Save();
    auto player = std::make_shared<Autoplay>(*strategy, girl, until);
    if (auto a = o.Text("autoplay-answers")) {
        auto answers = Autoplay::ParseAnswers(*a);
        if (!answers) {
            std::cerr << "kemora: --autoplay-answers takes level:answer pairs, e.g. 1:3,13:2\n";
            return 2;
        }
        player->SetAnswers(*answers);
    }
    if (auto a = o.Text("autoplay-choices")) {
        auto choices = Autoplay::ParseAnswers(*a);
        if (!choices) {
            std::cerr << "kemora: --autoplay-choices takes level:option pairs, e.g. 4:2,9:1\n";
            return 2;
        }
        player->SetChoices(*choices);
    }
    player->SetUntilEnding(o.Has("until-ending"));
    // The parser has checked every choice against the flag table.
    if (auto a = o.Text("autoplay-ads")) player->SetWatchRewarded(*a == "watch");
    if (auto e = o.Text("autoplay-ending")) {
        player->SetHomeAfterEnding(*e == "home");
        player->SetWaitAtEnding(*e == "wait");
    }
    if (auto r = o.Text("autoplay-runner")) {
        MiniGameAutoplay::Style style;
        if (!MiniGameAutoplay::Parse(*r, style)) {
            std::cerr << "kemora: --autoplay-runner takes jump or skip\n";
            return 2;
        }
        player->SetRunnerStyle(style);
    }
    World* world = &app.world();
    app.AddFrameWatcher([player, world] { return player->Watch(*world); });
    app.AddTimeUpCheck([player, world] { return player->TimeUp(*world); });
    return -1;
}

bool Autoplay::ReadStep(World& world) {
    // Comes before the mode test, so a key pressed earlier is let go even if the mode has changed.
    // Returning true leaves the release a frame of its own.
    if (spaceDown_) {
        world.input().ReleaseKey(Key::Space);
        spaceDown_ = false;
        return true;
    }
    if (ReadingSettings::Mode() != ReadingMode::Tap) return false;
    ReadingPace* pace = ReadingPace::current();
    if (!pace) return false;
    for (TextEffct* fx : pace->ShowingLines()) {
        // Skips lines still being typed, already read, or not yet whole for their reading time,
        // which is worked out from partUnits. One tap per call, on the first line that is due.
        if (fx->typing() || fx->IsRead() || !fx->wholeFor(ReadingSettings::ReadingSeconds(fx->partUnits()))) continue;
        Log::Info("AUTOPLAY: tap after reading " + (fx->term.empty() ? std::string("the answer") : fx->term));
        world.input().PressKey(Key::Space);
        spaceDown_ = true;
        return true;
    }
    return false;
}

}  // namespace kemora
