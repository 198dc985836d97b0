// Builds the level scene: one director per level index in allTimeLine (its level from
// content/levels, compiled as the level starts), the question records under contentAnswerLevel in level order, the level UI,
// the camera and the three story singletons wired together.
#include "scenes/LevelScene.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/timeline/PlayableDirector.h"
#include "game/characters/StoryClips.h"
#include "game/dialogue/ReadingPace.h"
#include "game/effects/CameraManager.h"
#include "game/minigame/MiniGameManager.h"
#include "game/progress/KemoraData.h"
#include "game/progress/MainSetup.h"
#include "game/progress/StoryChoices.h"
#include "game/story/AnswerKeys.h"
#include "game/story/AnswerLevel.h"
#include "game/story/GameManager.h"
#include "game/story/HeadEffctUi.h"
#include "game/story/Services.h"
#include "game/story/StoryConstants.h"
#include "game/story/TimelineEvent.h"
#include "game/story/UImanager.h"
#include "scenes/Options.h"
#include "scenes/level/ChapterCard.h"
#include "scenes/level/LevelContent.h"
#include "scenes/level/LevelStage.h"
#include "scenes/level/SmallChoicePanel.h"
#include "scenes/level/LevelStageReload.h"
#include "scenes/level/LevelTimeline.h"
#include "scenes/level/LevelUi.h"
#include "scenes/level/MiniGameStage.h"
#include "scenes/personal/BubbleAvatars.h"
#include "scenes/personal/FaceBillboardSpawner.h"
#include "scenes/personal/SettingsPanel.h"
#include "scenes/ui/SaveFailedNotice.h"
#include "scenes/level/LevelRefusedScreen.h"
#include "scenes/level/MemoryRunBadge.h"

#include <memory>
#include <set>

namespace kemora {

namespace {
constexpr int kStoryLevels = story::kLevelCount;
}

void BuildLevelScene(World& world, const Options& options) {
    // Entered straight (headless runs, tests) the platform flag holder may not exist yet.
    if (!MainSetup::instance) {
        GameObject* setup = world.CreateObject("MainSetup");
        setup->AddComponent<MainSetup>()->isMobile = options.isMobile();
    }
    AddSaveFailedNotice(world);
    AddMemoryRunBadge(world);
    // The camera rides in a holder that shakes, so the camera beats keep moving the camera.
    GameObject* camHolder = world.CreateObject("CameraHolder");
    GameObject* camObj = world.CreateObject(kLevelCameraName, &camHolder->transform());
    camObj->tag = "MainCamera";
    camObj->transform().localPosition = {0.0f, 1.2f, -10.0f};
    auto* levelCam = camObj->AddComponent<Camera>();
    levelCam->orthographicSize = 4.0f;
    levelCam->minAspect = 1.0f;  // upright the view keeps a square's width: both actors stay in it,
    levelCam->growDown = 1.0f;   // high on the screen, above the question card
    camHolder->AddComponent<CameraManager>()->cam = levelCam;  // shake, billboards, facing effects

    std::vector<ContentIssue> issues;
    std::vector<LevelData> levels = LoadAllLevels(ContentDir::File("levels"), issues);
    for (auto& i : issues) Log::Warning("CONTENT: " + i.Line());
    int count = kStoryLevels;
    for (auto& l : levels) count = std::max(count, l.index + 1);
    std::vector<const LevelData*> byIndex(static_cast<size_t>(count), nullptr);
    for (auto& l : levels)
        if (l.index >= 0 && !l.refused) byIndex[static_cast<size_t>(l.index)] = &l;

    world.CreateObject("LevelStartCards")->AddComponent<LevelStartCards>();
    GameObject* gmObj = world.CreateObject("GameManager");
    auto* gm = gmObj->AddComponent<GameManager>();
    gm->mainAmin = StoryController();  // the talking bob brings it back to a released character
    GameObject* teObj = world.CreateObject("TimelineEvent");
    auto* te = teObj->AddComponent<TimelineEvent>();
    ReadingPace::Install(world, *te);  // taps, holds, skipping, the backlog
    GameObject* uiObj = world.CreateObject("UImanager");
    auto* ui = uiObj->AddComponent<UImanager>();
    uiObj->AddComponent<AnswerKeys>();  // 1-3 press the answers
    auto* heads = uiObj->AddComponent<HeadEffctUi>();
    gm->headEffctUi = heads;
    BuildLevelUi(world, byIndex, *ui, *heads);
    AddBubbleAvatarTemplates(world, *ui);  // the pictures world bubbles copy beside themselves
    std::vector<AnswerLevel*> records;
    for (Transform* child : ui->contentAnswerLevel->transform().children())
        records.push_back(child->gameObject().GetComponent<AnswerLevel>());

    GameObject* levelsRoot = world.CreateObject("Levels");
    std::vector<Ref<LevelStage>> stages;  // by level index
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Level_%02d", i);
        GameObject* levelObj = world.CreateObject(name, &levelsRoot->transform(), false);
        std::snprintf(name, sizeof name, "TimeLine_%02d", i);
        GameObject* dirObj = world.CreateObject(name, &levelObj->transform());
        auto* director = dirObj->AddComponent<PlayableDirector>();
        director->bindingRoot = levelObj;
        director->markerReceiver = [](const TimelineMarker& m) {
            if (TimelineEvent::instance) TimelineEvent::instance->CallOperation(m);
        };
        director->audioOutput = [](const std::string& sound) { Services::PlaySFXUI(sound); };
        te->allTimeLine.emplace_back(director);
        const LevelData* level = byIndex[static_cast<size_t>(i)];
        if (!level) {
            // A refused or missing level never plays half-read: starting it shows the error
            // screen and goes back to the menu.
            std::snprintf(name, sizeof name, "level_%02d.json", i);
            std::string reason = std::string(name) + ": missing";
            for (auto& issue : issues)
                if (issue.file == name) {
                    reason = issue.Line();
                    break;
                }
            if (i < kStoryLevels) Log::Warning("CONTENT: level " + std::to_string(i) + " cannot be played: " + reason);
            World* w = &world;
            auto shown = std::make_shared<bool>(false);
            director->onBeforeBuild = [w, i, reason, shown](PlayableDirector&) {
                if (!*shown) ShowLevelRefused(*w, i, reason);
                *shown = true;
            };
            continue;
        }
        // Compiled as it starts, for the girl played (LevelStage::Prepare).
        auto* stage = levelObj->AddComponent<LevelStage>();
        stage->place = level->place;
        stage->director = director;
        stage->level = std::make_shared<const LevelData>(*level);
        if (static_cast<size_t>(i) < records.size()) stage->record = records[static_cast<size_t>(i)];
        Ref<LevelStage> stageRef(stage);
        if (stages.size() <= static_cast<size_t>(i)) stages.resize(static_cast<size_t>(i) + 1);
        stages[static_cast<size_t>(i)] = stageRef;
        director->onBeforeBuild = [stageRef](PlayableDirector&) {
            if (stageRef) stageRef->Build();
        };
    }
    te->prepareLevel = [stages](int level) {
        if (level >= 0 && static_cast<size_t>(level) < stages.size())
            if (LevelStage* st = stages[static_cast<size_t>(level)].get()) st->Prepare();
    };
    // The question flow hands the chosen answer here: it is recorded with its id and the flags
    // it sets, and a level that reads its own answer chooses again what plays after it.
    const std::set<int> remembered = RememberedLevels(byIndex);
    StoryChoices::onAnswer = [stages, remembered](int girl, int level, int answer, Verdict verdict) {
        LevelStage* st = level >= 0 && static_cast<size_t>(level) < stages.size() ? stages[static_cast<size_t>(level)].get() : nullptr;
        const LevelData* data = st && st->level ? st->level.get() : nullptr;
        StoryChoices c = StoryChoices::Load(girl);
        c.answers[level] = data ? ChoiceOf(*data, answer, verdict) : ChosenAnswer{answer, "", verdict, "", false};
        c.answers[level].remembered = remembered.count(level) != 0;
        if (data) {
            PlayFor who{girl, KemoraData::GetHeadSum(), &c};
            AddFlagsOf(*data, answer, girl, who, c.flags);
        }
        StoryChoices::Save(girl, c);
        std::string flags;
        for (const std::string& f : c.flags) flags += " " + f;
        Log::Info("CHOICES: girl " + std::to_string(girl + 1) + " level " + std::to_string(level) + " answer " +
                  std::to_string(answer + 1) + " (" + c.answers[level].id + ") " + VerdictName(verdict) + "; flags:" +
                  (flags.empty() ? " none" : flags));
        if (data && answer >= 0 && static_cast<size_t>(answer) < data->question.answers.size() &&
            data->question.answers[static_cast<size_t>(answer)].remember)
            RememberNotice::Show();
        if (data && ReadsOwnAnswer(*data)) st->Rebuild();
    };
    SmallChoicePanel::stageAt = [stages](int level) -> LevelStage* {
        return level >= 0 && static_cast<size_t>(level) < stages.size() ? stages[static_cast<size_t>(level)].get() : nullptr;
    };
    TimelineEvent::onSmallChoice = [](int level) {
        if (SmallChoicePanel* p = SmallChoicePanel::instance.get()) p->Open(level);
        else Log::Warning("CHOICES: level " + std::to_string(level) + " has a smaller choice but no card to show it");
    };
    UImanager::choiceUp = [] { return SmallChoicePanel::instance && SmallChoicePanel::instance->isOpen(); };
    // Face billboards for the story characters as their stages appear; the settings panel's
    // avatar page and reload on continue.
    world.CreateObject("FaceBillboards")->AddComponent<FaceBillboardSpawner>();
    // The story's runner with the level UI's skip buttons on its game-over panel, the offline
    // runner, and the levels' fall points.
    GameObject* runner = BuildMiniGameStage(world);
    HandOverSkipButtons(world, *ui, *runner->GetComponent<MiniGameManager>());
    BuildOfflineRunner(world);
    AttachMiniGame(*te, runner);
    GiveRunnerPlaces(runner, byIndex);
    ConnectSettingsToLevel();
    // Writers (--dev): edits to the content folder play at once, at the same timeline time.
    if (options.Has("dev")) AddLevelReload(world);
}

}  // namespace kemora
