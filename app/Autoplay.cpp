// Automated player: choice by strategy, the click through the event system, the stop rules,
// and the run mode's flags.
#include "app/Autoplay.h"

#include <cstdio>
#include <iostream>

#include "app/App.h"
#include "app/StoryRunModes.h"
#include "engine/core/DataDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "game/progress/KemoraData.h"
#include "game/story/AnswerLevel.h"
#include "game/story/EndGame.h"
#include "game/story/Ending.h"
#include "game/story/GameManager.h"
#include "game/story/UImanager.h"
#include "scenes/Scenes.h"
#include "scenes/menu/MenuAutoplay.h"

namespace kemora {

int RunCheckContent();  // CheckContent.cpp

namespace {
constexpr int kStoryEnd = 34;
const char* StrategyName(Autoplay::Strategy s) {
    switch (s) {
        case Autoplay::Strategy::Best: return "best";
        case Autoplay::Strategy::Right: return "right";
        case Autoplay::Strategy::Wrong: return "wrong";
        case Autoplay::Strategy::Random: return "random";
    }
    return "?";
}
}  // namespace

std::optional<Autoplay::Strategy> Autoplay::Parse(const std::string& name) {
    if (name == "best") return Strategy::Best;
    if (name == "right") return Strategy::Right;
    if (name == "wrong") return Strategy::Wrong;
    if (name == "random") return Strategy::Random;
    return std::nullopt;
}

int Autoplay::Watch(World& world) {
    double now = world.time().time;
    int level = KemoraData::GetLevel();
    if (level != lastLevel_) {
        lastLevel_ = level;
        lastProgress_ = now;
    }
    if (untilEnding_) {
        if (const char* ending = ShownEnding()) {
            Log::Info(std::string("AUTOPLAY: the closing panel shows the ") + ending + " ending; heart score " +
                      std::to_string(KemoraData::GetHeadSum()));
            std::cout << ending << std::endl;
            return 0;
        }
    }
    if (untilLevel_ && level >= *untilLevel_) {
        Log::Info("AUTOPLAY: stored level " + std::to_string(level) + " reached; heart score " +
                  std::to_string(KemoraData::GetHeadSum()) + "; game time " + std::to_string(now) + " s");
        return 0;
    }
    if (level >= kStoryEnd) {
        Log::Info("AUTOPLAY: the story has ended; heart score " + std::to_string(KemoraData::GetHeadSum()) +
                  "; game time " + std::to_string(now) + " s");
        return 0;
    }
    if (releasePending_) {
        world.input().PointerUp({releaseX_, releaseY_});
        releasePending_ = false;
        return -1;
    }
    if (world.activeSceneIndex() == kMenuScene) {
        // The menu is played as a player does: the girl's card, Play, the loading screen.
        menu_.Step(world, girl_);
        return -1;
    }
    if (runner_.Step(world)) return -1;  // a fall point's runner is on screen
    if (now - lastProgress_ > kStallSeconds) {
        Log::Error("AUTOPLAY: no progress for " + std::to_string(static_cast<int>(kStallSeconds)) +
                   " s of game time at level " + std::to_string(level));
        return 1;
    }
    GameManager* gm = GameManager::instance.get();
    UImanager* ui = UImanager::instance.get();
    if (!gm || !ui || !gm->canClick || ui->question.empty()) return -1;

    struct Option {
        Text* text;
        bool right, best;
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
        options.push_back({t, right, right && er && er->isBestEnding});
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
    }
    if (pick < 0) pick = 0;
    const Option& o = options[static_cast<size_t>(pick)];
    // The button is the text's parent; its image is what the pointer hits.
    Transform* parent = o.text->transform().parent();
    Graphic* target = parent ? parent->gameObject().GetComponent<Graphic>() : nullptr;
    glm::vec2 p = EventSystem::ScreenCenterOf(target ? *target : static_cast<Graphic&>(*o.text));
    world.input().PointerMove(p);
    world.input().PointerDown(p);
    releasePending_ = true;
    releaseX_ = p.x;
    releaseY_ = p.y;
    ++decisions_;
    lastProgress_ = now;
    char line[512];
    std::snprintf(line, sizeof line, "AUTOPLAY level %d girl %d %s: answer %d/%zu \"%s\" %s%s at (%.0f, %.0f)",
                  gm->indexTimeLinelevel, girl_, StrategyName(strategy_), pick + 1, options.size(),
                  o.text->PlainText().c_str(), o.right ? "right" : "wrong", o.best ? " best" : "", p.x, p.y);
    Log::Info(line);
    return -1;
}

void RegisterStoryRunModeFlags() {
    RegisterFlag({"check-content", false, "check the level content and exit (status 1 on any problem)"});
    RegisterFlag({"content-dir", true, "read all content (levels, places, characters, sounds, text tables) from DIR"});
    RegisterFlag({"autoplay", true, "play the story automatically: best, right, wrong or random"});
    RegisterFlag({"girl", true, "with --autoplay: the girl played, 1 to 3 (stored as GIRL_TYPE)"});
    RegisterFlag({"until-level", true, "with --autoplay: stop once the stored level reaches N"});
    RegisterFlag({"autoplay-runner", true, "with --autoplay: play fall points by jumping (jump, default) or skip"});
    RegisterFlag({"until-ending", false,
                  "with --autoplay: stop when the closing panel shows and print its ending (alone, bad, good, best)"});
}

int StartStoryRunModes(App& app) {
    const Options& o = app.options();
    if (auto dir = o.Extra("content-dir")) ContentDir::Override(*dir);
    if (o.Extra("check-content")) return RunCheckContent();
    auto name = o.Extra("autoplay");
    if (!name) return -1;
    auto strategy = Autoplay::Parse(*name);
    if (!strategy) {
        std::cerr << "kemora: --autoplay takes best, right, wrong or random\n";
        return 2;
    }
    int girl = 1;
    if (auto g = o.Extra("girl")) {
        try {
            girl = std::stoi(*g);
        } catch (...) {
            girl = 0;
        }
        if (girl < 1 || girl > 3) {
            std::cerr << "kemora: --girl takes 1, 2 or 3\n";
            return 2;
        }
    }
    std::optional<int> until;
    if (auto u = o.Extra("until-level")) {
        try {
            until = std::stoi(*u);
        } catch (...) {
            std::cerr << "kemora: --until-level takes a level number\n";
            return 2;
        }
    }
    Prefs::SetInt("GIRL_TYPE", girl);
    Prefs::Save();
    auto player = std::make_shared<Autoplay>(*strategy, girl, until);
    player->SetUntilEnding(o.Extra("until-ending").has_value());
    if (auto r = o.Extra("autoplay-runner")) {
        MiniGameAutoplay::Style style;
        if (!MiniGameAutoplay::Parse(*r, style)) {
            std::cerr << "kemora: --autoplay-runner takes jump or skip\n";
            return 2;
        }
        player->SetRunnerStyle(style);
    }
    World* world = &app.world();
    app.AddFrameWatcher([player, world] { return player->Watch(*world); });
    return -1;
}

}  // namespace kemora
