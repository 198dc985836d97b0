// Building and dropping a level's stage objects.
#include "scenes/level/LevelStage.h"

#include <map>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/story/AnswerLevel.h"
#include "game/story/JumpTimeLine.h"
#include "scenes/level/Bubbles.h"
#include "engine/render/Camera.h"
#include "game/characters/CharacterFactory.h"
#include "game/characters/Props.h"
#include "game/characters/StageDressing.h"
#include "game/story/GameManager.h"
#include "game/story/Player.h"
#include "game/story/PlayerIk.h"
#include "game/story/TimelineEvent.h"
#include "scenes/level/PlaceholderCharacter.h"

namespace kemora {

void LevelStage::Build() {
    if (stage_) return;
    World& w = world();
    w.BeginBuild();
    GameObject* root = w.CreateObject("Stage", &transform());
    stage_ = root;
    std::map<std::string, GameObject*> actors;
    for (const StageObject& s : spec) {
        if (s.kind != StageObject::Kind::Actor) continue;
        GirlType girl = GameManager::instance ? GameManager::instance->girlType : GirlType::dreamy;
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
    }
    for (const StageObject& s : spec) {
        if (s.kind == StageObject::Kind::Actor) continue;
        auto it = actors.find(s.parent);
        Transform* parent = it != actors.end() ? &it->second->transform() : &root->transform();
        GameObject* o = w.CreateObject(s.name, parent, s.startsActive);
        o->transform().localPosition = s.position;
        if (s.kind == StageObject::Kind::Bubble) {
            BuildSpeechBubble(*o, s.parent, s.term, s.screenSpace, &root->transform());
        } else if (s.kind == StageObject::Kind::Prop && BuildEndingObject(*o, s.propKind)) {
            // the last level's score reveal or closing panel
        } else if (s.kind == StageObject::Kind::Prop) {
            BuildProp(*o, s.propKind);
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

void LevelStage::OnDisable() {
    if (stage_) world().Destroy(stage_.get());
    stage_ = nullptr;
}

}  // namespace kemora
