// The content reload: watch, check, hand the levels their new content, rebuild the playing one.
#include "scenes/level/LevelStageReload.h"

#include <cstdio>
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
#include "game/story/AnswerLevel.h"
#include "game/story/Ending.h"
#include "game/story/TimelineEvent.h"
#include "scenes/level/ContentCheck.h"
#include "scenes/level/LevelStage.h"
#include "scenes/personal/FaceBillboardSpawner.h"
#include "scenes/ui/Widgets.h"

namespace kemora {

Ref<LevelReload> LevelReload::instance;

namespace {
constexpr int kNoticeSorting = 960;  // over the level UI and its dialogs, under the adverts

std::string LevelFileName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", index);
    return name;
}

// Puts a level's question, as read again, into its record of the level UI: the question and
// answer texts, each girl's verdict words, best marks, liked answers and branches, the poses.
// The record's answer buttons were made when the scene was built, so an edit that changes the
// number of answers cannot be taken in place: false then, and nothing is changed.
bool RefreshQuestionRecord(AnswerLevel& record, const LevelData& level) {
    const QuestionData& q = level.question;
    std::vector<Text*> captions;
    for (size_t a = 0;; ++a) {
        Transform* answer = record.transform().Find("Answer " + std::to_string(a + 1));
        if (!answer) break;
        Ending* e = answer->gameObject().GetComponentInChildren<Ending>(true);
        Text* t = e ? e->gameObject().GetComponent<Text>() : nullptr;
        if (!t) return false;
        captions.push_back(t);
    }
    if (!q.present) return captions.empty();
    if (captions.size() != q.answers.size()) return false;
    if (Text* label = record.gameObject().GetComponent<Text>()) label->text = Localization::Get(q.text);
    record.detal = q.text;
    GirlTypeData* girls[3] = {&record.mộngMơ, &record.hàiHước, &record.trưởngThành};
    for (int g = 0; g < 3; ++g) {
        girls[g]->endingStory = q.girls[g].endingStory;
        girls[g]->falseStory = q.girls[g].falseStory;
        girls[g]->texTrue.clear();
        for (int liked : q.girls[g].liked)
            if (liked >= 0 && liked < static_cast<int>(captions.size()))
                girls[g]->texTrue.emplace_back(captions[static_cast<size_t>(liked)]);
    }
    for (auto& [actor, state] : q.pose) {
        if (actor == "man") record.mAinMan.aminName = state;
        if (actor == "girl") record.mainGirl.aminName = state;
    }
    for (size_t a = 0; a < captions.size(); ++a) {
        const AnswerData& ad = q.answers[a];
        captions[a]->text = Localization::Get(ad.text);
        Ending* e = captions[a]->gameObject().GetComponent<Ending>();
        e->EndingName = ad.EndingName;
        EnDingForTextAnser* recs[3] = {&e->endingMộngMơ, &e->endingHàiHước, &e->endingNghiêmTúc};
        for (int g = 0; g < 3; ++g) *recs[g] = {ad.girls[g].ending, ad.girls[g].best};
    }
    return true;
}
}  // namespace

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
    if (world().input().GetKeyDown(Key::F5) || requested_) {
        requested_ = false;
        pending_ = false;
        ReloadNow();
        return;
    }
    if (pending_ && now - lastChange_ >= kQuietSeconds) {
        pending_ = false;
        ReloadNow();
    }
}

bool LevelReload::Request() {
    if (!instance) return false;
    requested_ = true;
    return true;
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
    // Every other level's question record takes its new texts and verdicts now.
    for (LevelStage* stage : world().FindObjectsOfType<LevelStage>(true))
        if (stage != playingStage && stage->level && stage->record) RefreshQuestionRecord(*stage->record, *stage->level);
    if (!playingStage) {
        Log::Info("RELOAD: content taken from " + dir + "; no level is playing");
        return true;
    }
    const int index = playingStage->level->index;
    if (AnswerLevel* record = playingStage->record.get(); record && !RefreshQuestionRecord(*record, *byIndex[index])) {
        // The rest of the level is taken; the question keeps its old answers, and says so.
        const std::string why = LevelFileName(index) +
                                ": the number of answers changed; the question takes it when the level scene is built "
                                "again (home, then play)";
        Log::Warning("RELOAD: " + why);
        ShowProblem("Content reloaded, but not the question's answers.\n" + why);
    }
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
        ui::Portrait(box, {.anchor = {0.5f, 0.0f}, .position = {0, 150}, .size = {700, 250}});
        Text* line = ui::MakeLabel(box->transform(), "", {.size = {1180, 150}}, theme::kMinTextSize, theme::kWarning,
                                   TextAlign::Left);
        ui::Portrait(line, {.size = {670, 230}});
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
