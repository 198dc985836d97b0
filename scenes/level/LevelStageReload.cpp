// The content reload: watch, check, hand the levels their new content, rebuild the playing one.
#include "scenes/level/LevelStageReload.h"

#include <map>

#include "engine/core/ContentWatcher.h"
#include "engine/core/DataDir.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Graphic.h"
#include "game/story/TimelineEvent.h"
#include "scenes/level/ContentCheck.h"
#include "scenes/level/LevelStage.h"
#include "scenes/personal/FaceBillboardSpawner.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

Ref<LevelReload> LevelReload::instance;

namespace {
constexpr int kNoticeSorting = 960;  // over the level UI and its dialogs, under the adverts
}

LevelReload::LevelReload() = default;
LevelReload::~LevelReload() = default;

void LevelReload::Awake() {
    instance = Ref<LevelReload>(this);
    watcher_ = std::make_unique<ContentWatcher>(ContentDir::Path());
    Log::Info("RELOAD: " + std::string(watcher_->watching() ? "watching " : "F5 reloads ") + ContentDir::Path());
}

void LevelReload::OnDestroy() { watcher_.reset(); }

bool LevelReload::watching() const { return watcher_ && watcher_->watching(); }

void LevelReload::Update() {
    const double now = Time::realtimeSinceStartup();
    if (watcher_ && !watcher_->Poll().empty()) {
        pending_ = true;
        lastChange_ = now;
    }
    if (world().input().GetKeyDown(Key::F5)) {
        pending_ = false;
        ReloadNow();
        return;
    }
    if (pending_ && now - lastChange_ >= kQuietSeconds) {
        pending_ = false;
        ReloadNow();
    }
}

bool LevelReload::ReloadNow() {
    const std::string dir = ContentDir::Path();
    // The checker reads the text tables into the live lookup; they are put back as they were
    // when it refuses the content.
    auto tables = Localization::Snapshot();
    const std::string language = Localization::currentLanguage();
    ContentReport report = CheckContent(dir);
    if (!report.issues.empty()) {
        Localization::Restore(*tables);
        std::string text = "Content not reloaded; the last good content plays on.";
        const int n = static_cast<int>(report.issues.size());
        for (int i = 0; i < n && i < kShownProblems; ++i) text += "\n" + report.issues[static_cast<size_t>(i)].Line();
        if (n > kShownProblems) text += "\n(" + std::to_string(n - kShownProblems) + " more: kemora --check-content)";
        Log::Warning("RELOAD: refused, the last good content plays on: " + report.issues.front().Line() + " (" +
                     std::to_string(n) + " problem(s))");
        ShowProblem(text);
        return false;
    }
    Localization::SetLanguage(language);
    LocalizedText::RefreshAll(world());
    std::vector<ContentIssue> issues;
    std::vector<LevelData> levels = LoadAllLevels(ContentDir::File("levels"), issues);
    std::map<int, std::shared_ptr<const LevelData>> byIndex;
    for (LevelData& l : levels)
        if (!l.refused) byIndex[l.index] = std::make_shared<const LevelData>(std::move(l));
    // The playing level last, so its rebuild sees every other level settled.
    PlayableDirector* playing = TimelineEvent::instance ? TimelineEvent::instance->director.get() : nullptr;
    LevelStage* playingStage = nullptr;
    for (LevelStage* stage : world().FindObjectsOfType<LevelStage>(true)) {
        if (!stage->level) continue;
        auto it = byIndex.find(stage->level->index);
        if (it == byIndex.end()) continue;
        if (stage->director.get() == playing && stage->built()) {
            playingStage = stage;
            continue;
        }
        stage->Reload(it->second);
    }
    HideProblem();
    if (!playingStage) {
        Log::Info("RELOAD: content taken from " + dir + "; no level is playing");
        return true;
    }
    const int index = playingStage->level->index;
    playingStage->Reload(byIndex[index]);
    // The new actors get their face billboards now rather than at the spawner's next look.
    for (FaceBillboardSpawner* spawner : world().FindObjectsOfType<FaceBillboardSpawner>()) spawner->AttachAll();
    Log::Info("RELOAD: level " + std::to_string(index) + " rebuilt at " + std::to_string(playing->time()) + " s from " +
              dir);
    return true;
}

std::string LevelReload::shownProblem() const {
    GameObject* n = notice_.get();
    Text* t = noticeText_.get();
    return n && t && n->activeSelf() ? t->text : std::string();
}

void LevelReload::ShowProblem(const std::string& text) {
    if (!notice_) {
        Canvas* canvas = ui::MakeCanvas(world(), "ContentReloadNotice", kNoticeSorting);
        ui::Reflow(canvas);
        Image* box = ui::MakePanel(canvas->transform(), {.anchor = {0.5f, 0.0f}, .position = {0, 92}, .size = {1220, 160}},
                                   theme::kPanel);
        box->raycastTarget = false;
        ui::Portrait(box, {.anchor = {0.5f, 0.0f}, .position = {0, 180}, .size = {700, 360}});
        Text* line = ui::MakeLabel(box->transform(), "", {.size = {1180, 150}}, theme::kMinTextSize, theme::kWarning,
                                   TextAlign::Left);
        ui::Portrait(line, {.size = {670, 340}});
        notice_ = &canvas->gameObject();
        noticeText_ = line;
    }
    noticeText_->text = text;
    notice_->SetActive(true);
}

void LevelReload::HideProblem() {
    if (GameObject* n = notice_.get()) n->SetActive(false);
}

void AddLevelReload(World& world) { world.CreateObject("LevelReload")->AddComponent<LevelReload>(); }

}  // namespace kemora
