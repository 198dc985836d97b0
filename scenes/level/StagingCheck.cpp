// The staging check's run: a world of its own per level, girl and branch.
#include "scenes/level/StagingCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/characters/Props.h"
#include "scenes/level/LevelStage.h"
#include "scenes/level/LevelTimeline.h"

namespace kemora {

namespace {

const char* const kSections[] = {"opening"};

std::string Fixed(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

GameObject* FindBelow(Transform& t, const std::string& name) {
    for (Transform* c : t.children()) {
        if (c->gameObject().name == name) return &c->gameObject();
        if (GameObject* g = FindBelow(*c, name)) return g;
    }
    return nullptr;
}

// The seated poses (sit, sitting, sit_talk...) need a seat; kneeling is on the ground.
bool Sitting(const std::string& state) { return state.rfind("sit", 0) == 0; }
bool InPlace(const std::string& state) {
    return Sitting(state) || state.rfind("kneel", 0) == 0 || state.rfind("stand", 0) == 0;  // "stand up" and the like
}

struct Actor {
    std::string name;
    GameObject* object = nullptr;
    Animator* anim = nullptr;
    // The foot that was lowest at the last looks (how many in a row) and where it was; where
    // the actor stood.
    int lowFoot = -1, lowLooks = 0;
    glm::vec3 lowAt{0.0f}, rootAt{0.0f};
    std::string lastState;  // a new state starts with a new step
    glm::vec3 lastFacing{0.0f, 0.0f, 1.0f};
};

struct PropView {
    std::string name, kind;
    GameObject* object = nullptr;
};

// Keeps each (rule, actors) open while it holds, so a stretch is one finding.
struct Reporter {
    const LevelData& level;
    std::string girl, section;
    std::vector<StagingFinding>& out;
    std::set<std::string> open, seen;
    void Saw(double t, const std::string& rule, const std::string& actors) {
        const std::string key = rule + "|" + actors;
        seen.insert(key);
        if (open.count(key)) return;
        open.insert(key);
        out.push_back({level.file, t, girl, section, rule, actors});
    }
    void EndLook() {
        for (auto it = open.begin(); it != open.end();) it = seen.count(*it) ? std::next(it) : open.erase(it);
        seen.clear();
    }
};

bool InView(const Camera& cam, glm::vec3 p, float margin = 0.0f) {
    const float h = cam.viewHalfHeight(), w = h * cam.aspect();
    const glm::vec3 c = cam.transform().position();
    const float cy = c.y - cam.viewDrop();
    return p.x >= c.x - w - margin && p.x <= c.x + w + margin && p.y >= cy - h - margin && p.y <= cy + h + margin;
}

}  // namespace

std::string StagingFinding::Line() const {
    return file + ": t " + Fixed(at) + " (" + girl + ", " + section + "): " + rule + ": " + actors;
}

bool StateBringsTogether(const std::string& state) {
    static const char* together[] = {"hug", "hold hands", "kiss", "dance", "give", "receive"};
    return std::any_of(std::begin(together), std::end(together), [&](const char* s) { return state == s; });
}

std::vector<StagingFinding> CheckLevelStaging(const LevelData& level, int girl, const std::string& group,
                                              const StagingLimits& limits, std::optional<int> hearts) {
    std::vector<StagingFinding> out;
    Reporter report{level, kGirlKeys[girl], group.empty() ? kSections[0] : group, out, {}, {}};
    PlayFor who;
    who.girl = girl;
    who.hearts = hearts;
    // Beats that name a seat the level lacks cannot sit anyone.
    auto seatsNamed = [&](const std::vector<Beat>& beats) {
        for (const Beat& b : beats)
            if (b.kind == BeatKind::anim && !b.seat.empty() && BeatPlays(b, who) && !SeatPlace(level, b.seat, 0.0f))
                report.Saw(b.at, "no seat", b.target + " on " + b.seat);
    };
    seatsNamed(level.script);
    for (auto& [name, beats] : level.groups)
        if (name == group) seatsNamed(beats);

    const int oldW = Screen::width(), oldH = Screen::height();
    Screen::SetSize(limits.width, limits.height);
    {
        World w;
        CompiledLevel compiled = CompileLevel(level, who);
        for (TrackAsset* g : compiled.asset->GroupTracks())
            for (auto& child : g->children()) child->muted = g->name != group;
        w.BeginBuild();
        GameObject* holder = w.CreateObject("CameraHolder");
        GameObject* camObj = w.CreateObject(kLevelCameraName, &holder->transform());
        camObj->tag = "MainCamera";
        camObj->transform().localPosition = {0.0f, 1.2f, -10.0f};
        auto* cam = camObj->AddComponent<Camera>();
        cam->orthographicSize = 4.0f;
        cam->minAspect = 1.0f;
        cam->growDown = 1.0f;
        GameObject* root = w.CreateObject("Level");
        auto* director = root->AddComponent<PlayableDirector>();
        director->bindingRoot = root;
        director->playableAsset = compiled.asset;
        auto* stage = root->AddComponent<LevelStage>();
        stage->spec = compiled.stage;
        stage->holds = compiled.holds;
        stage->girlLook = static_cast<GirlType>(girl);
        stage->place = level.place;
        stage->director = director;
        w.EndBuild();
        w.Step(0.0);
        stage->Build();
        const double from = group.empty() || !level.question.present ? 0.0 : level.question.at;
        const double until = group.empty() && level.question.present ? level.question.at : level.duration;
        director->Play();
        if (from > 0) director->SetTime(from);

        std::vector<Actor> actors;
        std::vector<PropView> props, seats;
        GameObject* stageRoot = FindBelow(root->transform(), "Stage");
        for (const StageObject& s : stage->spec) {
            GameObject* o = stageRoot ? FindBelow(stageRoot->transform(), s.name) : nullptr;
            if (!o) continue;
            if (s.kind == StageObject::Kind::Actor) {
                Actor a;
                a.name = s.name;
                a.object = o;
                a.anim = o->GetComponent<Animator>();
                actors.push_back(a);
            }
            if (s.kind == StageObject::Kind::Prop && IsHandProp(s.propKind)) props.push_back({s.name, s.propKind, o});
            if (s.kind == StageObject::Kind::Prop && PropSeat(s.propKind)) seats.push_back({s.name, s.propKind, o});
        }
        auto bone = [](const Actor& a, HumanBone b) -> Transform* { return a.anim ? a.anim->skeleton.Get(b) : nullptr; };
        auto state = [](const Actor& a) { return a.anim ? a.anim->currentState() : std::string(); };
        PropHands* hands = stageRoot ? stageRoot->GetComponent<PropHands>() : nullptr;
        std::set<const GameObject*> shownBefore;  // bubbles that showed at the last look
        double last = director->time();
        int stuck = 0;
        const int maxLooks = static_cast<int>((until - from) / limits.step) * 3 + 20;
        for (int look = 0; look < maxLooks; ++look) {
            w.Step(limits.step);
            const double t = director->time();
            if (t >= until - 1e-6) break;
            stuck = t <= last + 1e-9 ? stuck + 1 : 0;
            if (stuck > 20) break;  // the timeline holds (its end, a pause): nothing more plays
            last = t;
            std::vector<Actor*> live;
            for (Actor& a : actors)
                if (a.object->activeInHierarchy()) live.push_back(&a);
            // Bodies and heads apart.
            for (size_t i = 0; i < live.size(); ++i)
                for (size_t j = i + 1; j < live.size(); ++j) {
                    Actor &a = *live[i], &b = *live[j];
                    if (StateBringsTogether(state(a)) || StateBringsTogether(state(b))) continue;
                    Transform *ha = bone(a, HumanBone::Hips), *hb = bone(b, HumanBone::Hips);
                    Transform *fa = bone(a, HumanBone::Head), *fb = bone(b, HumanBone::Head);
                    if (!ha || !hb || !fa || !fb) continue;
                    glm::vec3 d = ha->position() - hb->position();
                    const float ground = std::hypot(d.x, d.z);
                    glm::vec3 e = fa->position() - fb->position();
                    // Faces on one spot of the screen at one depth are heads through each other (one
                    // well in front of the other reads as passing by).
                    const float across = std::abs(e.z) < 0.35f ? std::hypot(e.x, e.y) : 1e9f;
                    if (ground < limits.bodyGap || across < limits.headGap) report.Saw(t, "bodies overlap", a.name + ", " + b.name);
                }
            // Seats.
            for (Actor* a : live) {
                Transform* hips = bone(*a, HumanBone::Hips);
                if (!hips) continue;
                const glm::vec3 p = hips->position();
                const bool sits = Sitting(state(*a));
                bool onSeat = false, inSeat = false;
                for (const PropView& s : seats) {
                    if (!s.object->activeInHierarchy()) continue;
                    SeatShape shape;
                    PropSeat(s.kind, &shape);
                    const glm::vec3 c = s.object->transform().position();
                    const float dx = std::abs(p.x - c.x), dz = std::abs(p.z - c.z);
                    if (dx <= shape.halfWidth && dz <= shape.halfDepth && p.y >= c.y + shape.top - 0.25f) onSeat = true;
                    if (dx <= shape.halfWidth * 0.9f && dz <= 0.2f) inSeat = true;
                }
                // (a sitter settles onto the seat as the pose sits down)
                const bool settled = a->anim && a->anim->stateTime() > 0.45f;
                if (sits && settled && !onSeat) report.Saw(t, "sits on air", a->name);
                const std::string st = state(*a);
                // (getting up, the body rises from the seat before it steps off)
                if (!sits && inSeat && st != "walk" && st != "run" && !InPlace(st)) report.Saw(t, "stands in a seat", a->name);
            }
            // Carried things in hands, or on a table, never on the floor.
            for (const PropView& p : props) {
                if (!p.object->activeInHierarchy()) continue;
                const glm::vec3 at = p.object->transform().position();
                bool inHand = false;
                for (Actor* a : live)
                    for (HumanBone h : {HumanBone::LeftHand, HumanBone::RightHand})
                        if (Transform* hand = bone(*a, h); hand && glm::length(hand->position() - at) < limits.handReach + std::abs(PropGrip(p.kind).y))
                            inHand = true;
                if (!inHand && at.y < 0.2f) report.Saw(t, "prop on the ground", p.name);
            }
            // Speakers and their bubbles in view.
            for (Actor* a : live) {
                bool speaking = false;
                std::vector<RectTransform*> rects;
                for (Transform* c : a->object->transform().children()) {
                    GameObject& g = c->gameObject();
                    if (g.name.rfind("say ", 0) != 0 || !g.activeInHierarchy()) continue;
                    speaking = true;
                    // A bubble is placed from the frame after it shows (its layout starts then).
                    if (!shownBefore.count(&g)) continue;
                    // A world bubble's drawn shapes; a message on the screen keeps to it by itself.
                    if (Canvas* cv = g.GetComponent<Canvas>(); cv && cv->isScreenSpace()) continue;
                    for (Image* im : g.GetComponentsInChildren<Image>())
                        if (RectTransform* r = im->GetComponent<RectTransform>(); r && im->enabled()) rects.push_back(r);
                }
                if (!speaking) continue;
                Transform* head = bone(*a, HumanBone::Head);
                if (head && !InView(*cam, head->position())) {
                    // A voice on the telephone may come from off screen, to someone in view on
                    // the other end.
                    auto onPhone = [&](const std::string& who) {
                        if (!hands) return false;
                        for (const PropView& p : props)
                            if (p.kind == "phone")
                                if (const HoldCue* c = hands->HolderOf(p.name); c && c->actor == who) return true;
                        return false;
                    };
                    bool call = false;
                    if (onPhone(a->name))
                        for (Actor* b : live)
                            if (b != a && onPhone(b->name))
                                if (Transform* h = bone(*b, HumanBone::Head); h && InView(*cam, h->position())) call = true;
                    if (!call) report.Saw(t, "speaks off screen", a->name);
                    continue;
                }
                for (RectTransform* r : rects) {
                    bool out = false;
                    for (const glm::vec3& corner : r->GetWorldCorners()) out |= !InView(*cam, corner, 0.02f);
                    if (out) {
                        report.Saw(t, "speaks off screen", a->name + "'s bubble");
                        break;
                    }
                }
            }
            // While an actor travels, the foot it stands on stays put: a foot that has been the lower
            // one for two looks in the same clip (it has landed; a new clip starts a new step), no
            // longer coming down, and on the ground.
            for (Actor& a : actors) {
                Transform *l = bone(a, HumanBone::LeftFoot), *r = bone(a, HumanBone::RightFoot);
                if (!l || !r || !a.object->activeInHierarchy() || InPlace(state(a))) {
                    a.lowFoot = -1;
                    continue;
                }
                const glm::vec3 root = a.object->transform().position();
                const float travel = std::hypot(root.x - a.rootAt.x, root.z - a.rootAt.z) / static_cast<float>(limits.step);
                a.rootAt = root;
                const int low = l->position().y <= r->position().y ? 0 : 1;
                const glm::vec3 p = (low == 0 ? l : r)->position();
                a.lowLooks = a.lowFoot == low && a.lastState == state(a) ? a.lowLooks + 1 : 1;
                a.lastState = state(a);
                const bool stepping = a.anim && a.anim->stateTime() > 0.45f;  // past the first step out of a stand
                if (!stepping) a.lowLooks = 1;  // a foot planted in the first step counts from after it
                const bool still = std::abs(p.y - a.lowAt.y) < 0.012f;  // not still coming down
                // (turning a corner the body swings round its feet: that is a turn, not a skate)
                Transform* hipsBone = bone(a, HumanBone::Hips);
                const glm::vec3 facing = (hipsBone ? hipsBone : &a.object->transform())->forward();
                const bool straight = glm::dot(facing, a.lastFacing) > std::cos(glm::radians(20.0f));
                a.lastFacing = facing;
                if (a.lowLooks >= 3 && stepping && still && straight && travel > 0.15f && travel < 8.0f && p.y - root.y < 0.12f) {
                    const float slid = std::hypot(p.x - a.lowAt.x, p.z - a.lowAt.z) / static_cast<float>(limits.step);
                    if (slid > limits.footSlide) report.Saw(t, "feet slide", a.name);
                }
                a.lowFoot = low;
                a.lowAt = p;
            }
            shownBefore.clear();
            for (Actor* a : live)
                for (Transform* c : a->object->transform().children())
                    if (c->gameObject().name.rfind("say ", 0) == 0 && c->gameObject().activeInHierarchy()) shownBefore.insert(&c->gameObject());
            report.EndLook();
        }
    }
    Screen::SetSize(oldW, oldH);
    return out;
}

std::vector<StagingFinding> CheckStaging(const std::vector<LevelData>& levels, const StagingLimits& limits) {
    std::vector<StagingFinding> out;
    int last = -1;
    for (const LevelData& l : levels)
        if (!l.refused) last = std::max(last, l.index);
    for (const LevelData& l : levels) {
        if (l.refused) continue;
        for (int girl = 0; girl < 3; ++girl) {
            std::vector<std::string> groups;
            if (l.index == last || !l.question.present) {
                for (auto& [name, beats] : l.groups) groups.push_back(name);
            } else {
                for (int a = 0; a < static_cast<int>(l.question.answers.size()); ++a) {
                    std::string g = BranchOf(l, a, girl);
                    if (!g.empty() && std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
                }
            }
            auto add = [&](std::vector<StagingFinding> f) { out.insert(out.end(), f.begin(), f.end()); };
            // Once for each band of the stored heart score the level's beats tell apart.
            std::set<int> bands{0};
            auto thresholds = [&](const std::vector<Beat>& beats) {
                for (const Beat& b : beats) {
                    if (b.heartsAtLeast) bands.insert(*b.heartsAtLeast);
                    if (b.heartsBelow) bands.insert(*b.heartsBelow);
                }
            };
            thresholds(l.script);
            for (auto& [name, beats] : l.groups) thresholds(beats);
            for (int hearts : bands) {
                add(CheckLevelStaging(l, girl, "", limits, hearts));
                for (const std::string& g : groups) add(CheckLevelStaging(l, girl, g, limits, hearts));
            }
        }
    }
    return out;
}

}  // namespace kemora
