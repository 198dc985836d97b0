// Building and dropping a level's stage objects.
#include "scenes/level/LevelStage.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/story/AnswerLevel.h"
#include "game/story/JumpTimeLine.h"
#include "game/story/ManInMerritSetup.h"
#include "scenes/level/Bubbles.h"
#include "scenes/level/ChapterCard.h"
#include "scenes/level/MiniGameStage.h"
#include "engine/timeline/PlayableDirector.h"
#include "game/progress/KemoraData.h"
#include "game/progress/StoryChoices.h"
#include "engine/render/Camera.h"
#include "game/characters/CharacterFactory.h"
#include "game/characters/Props.h"
#include "game/characters/StageDressing.h"
#include "game/characters/StageMotion.h"
#include "game/characters/StageSetSwitch.h"
#include "game/characters/StageSets.h"
#include "game/story/GameManager.h"
#include "game/story/Player.h"
#include "game/story/PlayerIk.h"
#include "game/characters/LookAtSpeaker.h"
#include "game/story/TimelineEvent.h"

namespace kemora {

namespace {
// A shown placeholder of this name dresses the man for the wedding while it shows.
constexpr const char* kWeddingLook = "wedding_look";
constexpr float kBehindGap = 0.6f;   // the nearest a standing prop comes behind an actor
constexpr float kDepthPerUnit = 0.5f;  // written depth (negative z: "farther back") to stage depth
constexpr float kHiddenDrop = -500.0f;
}  // namespace

void PlaceStageProps(std::vector<StageObject>& spec) {
    std::vector<const StageObject*> actors;
    for (const StageObject& s : spec)
        if (s.kind == StageObject::Kind::Actor) actors.push_back(&s);
    // The depth of the actors standing around x (the farthest one), so a prop clears them all.
    auto actorDepth = [&](float x, float reach) {
        float z = 0.0f;
        for (const StageObject* a : actors)
            if (std::abs(a->position.x - x) < reach) z = std::max(z, a->position.z);
        return z;
    };
    auto nearestActorDepth = [&](float x) {
        float best = 1e9f, z = 0.0f;
        for (const StageObject* a : actors)
            if (std::abs(a->position.x - x) < best) {
                best = std::abs(a->position.x - x);
                z = a->position.z;
            }
        return z;
    };
    // First the standing props, so the held ones can find the top they rest on.
    for (StageObject& s : spec) {
        if (s.kind != StageObject::Kind::Prop || !s.parent.empty() || !PropMesh(s.propKind)) continue;
        const float written = s.position.z;
        switch (PropStandFor(s.propKind)) {
            case PropStand::Behind:
                s.position.z = actorDepth(s.position.x, 1.3f) + kBehindGap + kDepthPerUnit * std::max(0.0f, -written);
                break;
            case PropStand::Sky:  // written as [x, height]
                s.position = {s.position.x, written, 24.0f};
                break;
            case PropStand::Card:  // written as [x, height]: a card in the air, clear of faces behind it
                s.position = {s.position.x, written, actorDepth(s.position.x, 1.5f) + kBehindGap};
                break;
            case PropStand::Seat:  // among the actors, so whoever sits on it sits on it
                s.position = SeatStagePosition({s.position.x, written});
                break;
            case PropStand::Held:
                break;
        }
    }
    for (StageObject& s : spec) {
        if (s.kind != StageObject::Kind::Prop || !s.parent.empty() || PropStandFor(s.propKind) != PropStand::Held) continue;
        const StageObject* support = nullptr;
        float best = 1e9f;
        for (const StageObject& t : spec) {
            float half = 0;
            if (t.kind != StageObject::Kind::Prop || PropSupportTop(t.propKind, &half) <= 0) continue;
            float dx = std::abs(t.position.x - s.position.x);
            if (dx <= half && dx < best) {
                best = dx;
                support = &t;
            }
        }
        if (support) {
            // On its front half, toward the camera.
            float half = 0;
            const float top = PropSupportTop(support->propKind, &half);
            const float inset = std::max(0.0f, half - 0.35f);  // kept on the top, not over its edge
            s.position = {std::clamp(s.position.x, support->position.x - inset, support->position.x + inset), top,
                          support->position.z - 0.2f};
        } else {
            // On the ground just in front of the nearest actor: low, so it never covers a face.
            s.position = {s.position.x, 0.0f, nearestActorDepth(s.position.x) - 0.25f};
        }
    }
}

void LevelStage::LateUpdate() {
    GameObject* root = stage_.get();
    if (!root) return;
    TimelineEvent* te = TimelineEvent::instance.get();
    const bool hidden = te && te->miniGameShowing();
    const float y = hidden ? kHiddenDrop : 0.0f;
    if (root->transform().localPosition.y != y) root->transform().localPosition = {0.0f, y, 0.0f};
}

void LevelStage::Prepare() {
    if (!level) return;
    DropStage();  // the level starts afresh
    CompileForStart();
    prepared_ = true;
}

void LevelStage::CompileForStart() {
    PlayFor who;
    who.girl = static_cast<int>(GameManager::instance ? GameManager::instance->girlType : GirlType::dreamy);
    who.hearts = KemoraData::GetHeadSum();
    choices_ = StoryChoices::Load(who.girl);
    who.choices = &choices_;
    startedFor_ = who;
    Compile(who);
}

void LevelStage::Compile(const PlayFor& who) {
    CompiledLevel compiled = CompileLevel(*level, who);
    AddFallPoint(*compiled.asset, *level);
    if (PlayableDirector* d = director.get()) {
        if (d->playableAsset) CarryOver(*d->playableAsset, *compiled.asset);
        d->playableAsset = compiled.asset;
    }
    spec = std::move(compiled.stage);
    holds = std::move(compiled.holds);
    std::string lines;
    for (const StageObject& o : spec)
        if (o.kind == StageObject::Kind::Bubble) lines += " " + o.term;
    Log::Info("STAGE: level " + std::to_string(level->index) + " for girl " + std::to_string(who.girl + 1) + " at " +
              std::to_string(who.hearts.value_or(0)) + " hearts plays" + lines);
}

void LevelStage::Build() {
    if (stage_) return;
    if (level) {
        const bool started = prepared_;  // the level's start compiled it already
        prepared_ = false;
        if ((reloading_ || rebuilding_) && startedFor_) {
            PlayFor who = *startedFor_;  // a reload keeps the level's start: its girl and stored score
            if (rebuilding_) choices_ = StoryChoices::Load(who.girl);  // with the answer just given
            who.choices = &choices_;
            Compile(who);
        } else if (!started) {
            CompileForStart();  // played without a start (a director played directly)
        }
        if (!reloading_ && !rebuilding_ && LevelStartCards::instance) {
            // The card's recap follows the choices made.
            PlayFor who = startedFor_.value_or(PlayFor{});
            who.choices = &choices_;
            LevelData shown = *level;
            shown.chapter.recap = ChapterRecap(level->chapter, who);
            shown.previously = PreviouslyRecap(*level, who);
            LevelStartCards::instance->OnLevelStart(shown, director.get(), director ? director->time() : 0.0);
        }
        rebuilding_ = false;
    }
    World& w = world();
    w.BeginBuild();
    GameObject* root = w.CreateObject("Stage", &transform());
    stage_ = root;
    GameObject* ownSet = nullptr;
    if (!place.empty())
        if (std::optional<StageSet> set = LoadStageSet(place)) ownSet = BuildStageSet(root->transform(), *set);
    auto ownSetHiders = std::make_shared<int>(0);
    std::vector<StageObject> objects = spec;  // placed afresh at every build
    PlaceStageProps(objects);
    std::map<std::string, GameObject*> actors;
    for (const StageObject& s : objects) {
        if (s.kind != StageObject::Kind::Actor) continue;
        GirlType girl = girlLook ? *girlLook : GameManager::instance ? GameManager::instance->girlType : GirlType::dreamy;
        GameObject* a = BuildCharacter(w, s.name, girl, &root->transform());
        a->transform().localPosition = s.position;
        actors[s.name] = a;
    }
    {
        // Three-quarters toward the camera, turned toward each other.
        std::vector<GameObject*> cast;
        for (auto& [name, a] : actors) cast.push_back(a);
        Camera* cam = Camera::main();
        glm::vec3 toCamera = cam ? -cam->transform().forward() : glm::vec3(0, 0, 1);
        FaceActorsToEachOther(cast, toCamera);
        // Each turns toward where it walks and paces its steps to it, and turns back to the
        // others when it stops.
        for (GameObject* a : cast) {
            auto* walker = a->AddComponent<StageWalker>();
            walker->toCamera = toCamera;
            for (GameObject* b : cast)
                if (b != a) walker->others.push_back(b);
        }
    }
    // Everyone on the stage turns to whoever speaks.
    auto gazeCast = std::make_shared<LookAtSpeaker::Cast>();
    for (auto& [name, a] : actors) {
        auto* look = a->AddComponent<LookAtSpeaker>();
        look->animator = a->GetComponent<Animator>();
        look->cast = gazeCast;
        gazeCast->push_back(look);
    }
    std::vector<PropHands::Named> heldProps;
    std::vector<StageWalker::Seat> seats;
    for (const StageObject& s : objects) {
        if (s.kind == StageObject::Kind::Actor) continue;
        auto it = actors.find(s.parent);
        Transform* parent = it != actors.end() ? &it->second->transform() : &root->transform();
        GameObject* o = w.CreateObject(s.name, parent, s.startsActive);
        o->transform().localPosition = s.position;
        // Signs over an actor turn to the camera, not with the actor.
        const bool sign = s.kind == StageObject::Kind::Bubble || s.kind == StageObject::Kind::Emoji || s.kind == StageObject::Kind::Think;
        if (sign && parent != &root->transform()) o->AddComponent<FaceTheCamera>();
        if (s.kind == StageObject::Kind::Bubble) {
            BuildSpeechBubble(*o, s.parent, s.term, s.screenSpace, &root->transform(), s.duration, s.echo);
            if (it != actors.end())
                if (auto* look = it->second->GetComponent<LookAtSpeaker>()) look->lines.push_back(o);
        } else if (s.kind == StageObject::Kind::Prop && BuildEndingObject(*o, s.propKind)) {
            // the last level's score reveal or closing panel
        } else if (s.kind == StageObject::Kind::Prop && s.propKind == kWeddingLook) {
            // While shown, everyone with a wedding look wears it (the man his suit, the girl her dress).
            for (auto& [name, a] : actors) {
                Player* p = a->GetComponent<Player>();
                if (!p || !p->HasAlternativeLook()) continue;
                o->AddComponent<ManInMerritSetup>()->player = p;
            }
        } else if (s.kind == StageObject::Kind::Place) {
            // Another place (or the same in another light) for as long as it shows.
            auto* sw = o->AddComponent<StageSetSwitch>();
            sw->place = s.propKind;
            sw->time = s.term;
            sw->ownSet = ownSet;
            sw->ownSetHiders = ownSetHiders;
        } else if (s.kind == StageObject::Kind::Prop) {
            BuildProp(*o, s.propKind);
            // A prop turns its front as written; a seat's front is where its sitter looks (the
            // camera unless turned), its back behind them.
            const float turn = glm::radians(s.face);
            const bool seat = PropStandFor(s.propKind) == PropStand::Seat;
            if (seat || s.face != 0) o->transform().localRotation = glm::angleAxis(seat ? 3.14159265f - turn : -turn, glm::vec3(0, 1, 0));
            if (seat) seats.push_back({o, std::atan2(std::sin(turn), -std::cos(turn))});
            if (std::any_of(holds.begin(), holds.end(), [&](const HoldCue& c) { return c.prop == s.name; }))
                heldProps.push_back({s.name, o, s.propKind});
        } else if (s.kind == StageObject::Kind::Emoji) {
            DressEmoji(*o, s.propKind);
        } else if (s.kind == StageObject::Kind::Think) {
            DressThink(*o);
        } else if (s.kind == StageObject::Kind::Switch) {
            auto* jump = o->AddComponent<JumpTimeLine>();
            jump->director = director;
            jump->timeTojump = s.number;
        }
    }
    for (auto& [name, a] : actors)
        if (auto* walker = a->GetComponent<StageWalker>()) walker->seats = seats;
    if (!heldProps.empty()) {
        auto* hands = root->AddComponent<PropHands>();
        hands->director = director;
        hands->cues = holds;
        hands->props = std::move(heldProps);
        for (auto& [name, a] : actors) hands->actors.push_back({name, a, {}});
    }
    w.EndBuild();
    // The story director's IK calls reach the man of the playing level.
    auto manIt = actors.find("man");
    if (TimelineEvent::instance && manIt != actors.end())
        TimelineEvent::instance->manIk = manIt->second->GetComponent<PlayerIk>();
    // The characters hold the question's poses from the level's start.
    if (AnswerLevel* r = record.get()) {
        auto man = actors.find("man"), girl = actors.find("girl");
        if (man != actors.end()) r->mAinMan.player = man->second->GetComponent<Player>();
        if (girl != actors.end()) r->mainGirl.player = girl->second->GetComponent<Player>();
        r->mAinMan.Apply();
        r->mainGirl.Apply();
    }
}

void LevelStage::DropStage() {
    // The old stage leaves the level's tree at once, so the new tracks bind the new objects of
    // the same names; its objects are destroyed at the end of the frame.
    GameObject* old = stage_.get();
    if (!old) return;
    old->SetActive(false);
    old->transform().SetParent(nullptr);
    world().Destroy(old);
    stage_ = nullptr;
}

void LevelStage::Rebuild() {
    if (!stage_) return;
    DropStage();
    rebuilding_ = true;  // the question flow's Play builds the graph, and with it the stage
}

void LevelStage::RebuildAndGoOn() {
    PlayableDirector* d = director.get();
    if (!stage_ || !d) return;
    const double t = d->time();
    DropStage();
    rebuilding_ = true;
    d->Stop();  // Play builds the graph again, and its build builds the stage (onBeforeBuild)
    d->SetTime(t);
    d->Play();
    if (!stage_) Build();
    d->SetTime(t);
}

void LevelStage::Reload(std::shared_ptr<const LevelData> fresh) {
    level = std::move(fresh);
    PlayableDirector* d = director.get();
    if (!stage_ || !d || !level) return;  // not playing: its next start compiles the new content
    const double t = d->time();
    const PlayState state = d->state();
    DropStage();
    reloading_ = true;
    d->Stop();  // Play builds the graph again, and its build builds the stage (onBeforeBuild)
    d->SetTime(t);
    d->Play();
    if (!stage_) Build();  // a director that builds no stage of its own
    reloading_ = false;
    d->SetTime(t);  // the step from t on fires what lies after t only, never a marker at t again
    if (state == PlayState::Paused) d->Pause();
    if (state == PlayState::Stopped) d->Stop();
}

void LevelStage::OnDisable() {
    if (stage_) world().Destroy(stage_.get());
    stage_ = nullptr;
}

}  // namespace kemora
