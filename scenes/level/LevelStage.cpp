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
        GameObject* a = w.CreateObject(s.name, &root->transform());
        a->transform().localPosition = s.position;
        auto* anim = a->AddComponent<Animator>();
        anim->runtimeAnimatorController = PlaceholderPose::SharedController();
        a->AddComponent<PlaceholderPose>();
        actors[s.name] = a;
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
        } else if (s.kind == StageObject::Kind::Switch) {
            auto* jump = o->AddComponent<JumpTimeLine>();
            jump->director = director;
            jump->timeTojump = s.number;
        }
    }
    w.EndBuild();
    // The characters hold the question's poses from the level's start.
    if (AnswerLevel* r = record.get()) {
        auto man = actors.find("man"), girl = actors.find("girl");
        if (man != actors.end()) r->mAinMan.player = man->second->GetComponent<PlaceholderPose>();
        if (girl != actors.end()) r->mainGirl.player = girl->second->GetComponent<PlaceholderPose>();
        r->mAinMan.Apply();
        r->mainGirl.Apply();
    }
}

void LevelStage::OnDisable() {
    if (stage_) world().Destroy(stage_.get());
    stage_ = nullptr;
}

}  // namespace kemora
