// Keyed story clips. Angles are degrees relative to the rest pose (standing, arms hanging,
// facing +z): arms and legs swing forward with negative x; the left arm moves out with +z and
// the right with -z; the spine and head lean forward with +x.
#include "game/characters/StoryClips.h"

#include <cmath>
#include <map>

namespace kemora {

namespace {

using HB = HumanBone;
using Rot = std::pair<HB, glm::vec3>;

// side 0 = left, 1 = right: the right side mirrors y and z.
glm::vec3 M(int side, glm::vec3 e) { return side == 0 ? e : glm::vec3(e.x, -e.y, -e.z); }
void Arm(std::vector<Rot>& r, int side, float fwd, float out, float elbow, float twist = 0) {
    r.push_back({side == 0 ? HB::LeftUpperArm : HB::RightUpperArm, M(side, {fwd, twist, out})});
    r.push_back({side == 0 ? HB::LeftLowerArm : HB::RightLowerArm, M(side, {elbow, 0, 0})});
}
void Leg(std::vector<Rot>& r, int side, float fwd, float knee, float out = 0) {
    r.push_back({side == 0 ? HB::LeftUpperLeg : HB::RightUpperLeg, M(side, {fwd, 0, out})});
    r.push_back({side == 0 ? HB::LeftLowerLeg : HB::RightLowerLeg, M(side, {knee, 0, 0})});
    r.push_back({side == 0 ? HB::LeftFoot : HB::RightFoot, M(side, {-knee * 0.3f - fwd * 0.2f, 0, 0})});
}
void Body(std::vector<Rot>& r, float spine, float chest, float neck, float head, float headYaw = 0, float headRoll = 0) {
    r.push_back({HB::Spine, {spine, 0, 0}});
    r.push_back({HB::Chest, {chest, 0, 0}});
    r.push_back({HB::Neck, {neck, 0, 0}});
    r.push_back({HB::Head, {head, headYaw, headRoll}});
}

ClipKey Key(float t, glm::vec3 hips = glm::vec3(0.0f)) {
    ClipKey k;
    k.time = t;
    k.hips = hips;
    return k;
}

// A standing key: relaxed arms, straight legs.
ClipKey Stand(float t, float breath, float armOut = 9, float sway = 0) {
    ClipKey k = Key(t, {0, breath * 0.004f, 0});
    Body(k.rotations, breath * 0.6f, breath * 1.2f, 0, -breath * 0.8f, 0, sway);
    Arm(k.rotations, 0, -3, armOut + breath, -8);
    Arm(k.rotations, 1, -3, armOut + breath, -8);
    Leg(k.rotations, 0, 0, 0);
    Leg(k.rotations, 1, 0, 0);
    return k;
}

std::shared_ptr<AnimationClip> Make(const std::string& name, float length, bool loop) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    c->loop = loop;
    return c;
}

// The gaits' shapes: cycle length, the forward speed the runner's root motion carries, the
// leg's swing either side of upright, the knee's bend in the air, the arms' swing and elbow,
// the lean and the bob of the hips.
struct GaitShape {
    const char* name;
    float length, rootSpeed, legAngle, knee, armAngle, elbow, lean, bob;
};
const std::vector<GaitShape>& Gaits() {
    static const std::vector<GaitShape> gaits = {{"walk", 1.0f, 1.0f, 24, 35, 20, -15, 3, 0.025f},
                                                 {"run", 0.6f, 2.8f, 45, 75, 45, -80, 14, 0.06f}};
    return gaits;
}

std::map<std::string, std::shared_ptr<const AnimationClip>> BuildClips() {
    std::map<std::string, std::shared_ptr<const AnimationClip>> out;
    {
        auto c = Make("idie", 3.0f, true);
        c->keys = {Stand(0, 0, 9, 0), Stand(1.5f, 2.0f, 10, 2.0f)};
        out["idie"] = c;
    }
    {
        auto c = Make("Sad Idle", 4.0f, true);
        for (float t : {0.0f, 2.0f}) {
            float b = t > 0 ? 1.5f : 0.0f;
            ClipKey k = Key(t, {0, -0.01f + b * 0.003f, 0});
            Body(k.rotations, 6 + b, 8 + b, 8, 18 + b * 2, 0, 3);
            Arm(k.rotations, 0, -6, 3, -12);
            Arm(k.rotations, 1, -6, 3, -12);
            Leg(k.rotations, 0, 0, 3);
            Leg(k.rotations, 1, 0, 3);
            c->keys.push_back(k);
        }
        out["Sad Idle"] = c;
    }
    {
        // The holding stance: arms a little forward, ready for hand goals.
        auto c = Make("TucGian", 2.0f, true);
        for (float t : {0.0f, 1.0f}) {
            float b = t > 0 ? 1.0f : 0.0f;
            ClipKey k = Key(t, {0, b * 0.004f, 0});
            Body(k.rotations, 3, 3 + b, 0, -2);
            Arm(k.rotations, 0, -18, 10, -25);
            Arm(k.rotations, 1, -18, 10, -25);
            Leg(k.rotations, 0, 0, 0);
            Leg(k.rotations, 1, 0, 0);
            c->keys.push_back(k);
        }
        out["TucGian"] = c;
    }
    {
        auto c = Make("talk", 1.6f, true);
        float ts[4] = {0, 0.4f, 0.8f, 1.2f};
        float nod[4] = {0, 7, -2, 5};
        float hand[4] = {-35, -50, -30, -55};
        for (int i = 0; i < 4; ++i) {
            ClipKey k = Key(ts[i], {0, 0.003f * float(i % 2), 0});
            Body(k.rotations, 1, 2, 2, nod[i], (i % 2 ? 6.0f : -4.0f), i == 1 ? 4.0f : 0.0f);
            Arm(k.rotations, 0, -4, 9, -10);
            Arm(k.rotations, 1, hand[i], 14, -65 + float(i % 2) * 15, -20);
            Leg(k.rotations, 0, 0, 0);
            Leg(k.rotations, 1, 0, 0);
            c->keys.push_back(k);
        }
        out["talk"] = c;
    }
    // A gait: each foot is planted for half the cycle and swings forward the other half. On the
    // ground the foot's place under the hips moves back at one steady speed (the leg's angle is
    // the arcsine of a straight line), so a walker moved at its stride speed keeps the planted
    // foot still; in the air the knee bends and the leg swings forward. Sixteen keys a cycle keep
    // the easing between keys small.
    auto gait = [&](const GaitShape& g) {
        auto c = Make(g.name, g.length, true);
        c->rootSpeed = g.rootSpeed;
        const float reach = std::sin(glm::radians(g.legAngle));
        auto leg = [&](float phase, float& angle, float& knee) {
            phase -= std::floor(phase);
            if (phase < 0.5f) {  // planted: front to back
                angle = glm::degrees(std::asin(reach * (-1.0f + 4.0f * phase)));
                knee = g.knee * 0.1f;
            } else {  // swinging: back to front, the knee bent on the way
                const float u = (phase - 0.5f) * 2.0f;
                angle = g.legAngle * std::cos(u * 3.14159265f);
                knee = g.knee * std::sin(u * 3.14159265f) + g.knee * 0.1f;
            }
        };
        constexpr int kKeys = 16;
        for (int i = 0; i < kKeys; ++i) {
            const float phase = float(i) / float(kKeys);
            const float s = std::sin(phase * 6.2831853f);  // the hips ride highest over a planted foot
            ClipKey k = Key(g.length * phase, {0, g.bob * std::abs(s), 0});
            Body(k.rotations, g.lean, g.lean * 0.5f, 0, -g.lean * 0.5f, 0, 0);
            float la, lk, ra, rk;
            leg(phase, la, lk);
            leg(phase + 0.5f, ra, rk);
            Leg(k.rotations, 0, la, lk);
            Leg(k.rotations, 1, ra, rk);
            // Each arm swings against its leg.
            Arm(k.rotations, 0, -g.armAngle * s, 8, g.elbow);
            Arm(k.rotations, 1, g.armAngle * s, 8, g.elbow);
            c->keys.push_back(k);
        }
        return c;
    };
    for (const GaitShape& g : Gaits()) out[g.name] = gait(g);
    {
        auto c = Make("sit", 0.5f, false);
        ClipKey a = Stand(0, 0);
        ClipKey k = Key(0.5f, {0, -0.27f, 0.05f});
        Body(k.rotations, -4, 2, 0, 3);
        Arm(k.rotations, 0, -35, 6, -40);
        Arm(k.rotations, 1, -35, 6, -40);
        Leg(k.rotations, 0, -88, 88, 4);
        Leg(k.rotations, 1, -88, 88, 4);
        c->keys = {a, k};
        out["sit"] = c;
    }
    {
        auto c = Make("wave", 1.0f, true);
        for (int i = 0; i < 2; ++i) {
            ClipKey k = Key(0.5f * float(i));
            Body(k.rotations, 0, -2, 0, -3, 0, i ? 5.0f : -3.0f);
            Arm(k.rotations, 0, -3, 9, -8);
            k.rotations.push_back({HB::RightUpperArm, M(1, {-10, 0, 150})});
            k.rotations.push_back({HB::RightLowerArm, M(1, {-10, 0, i ? 30.0f : -20.0f})});
            Leg(k.rotations, 0, 0, 0);
            Leg(k.rotations, 1, 0, 0);
            c->keys.push_back(k);
        }
        out["wave"] = c;
    }
    {
        auto c = Make("laugh", 0.5f, true);
        for (int i = 0; i < 2; ++i) {
            ClipKey k = Key(0.25f * float(i), {0, i ? 0.02f : 0.0f, 0});
            Body(k.rotations, i ? -6.0f : 2.0f, i ? -8.0f : 4.0f, 0, i ? -16.0f : -4.0f, 0, i ? 4.0f : -2.0f);
            Arm(k.rotations, 0, -28, 12, -85);
            Arm(k.rotations, 1, -28, 12, -85);
            Leg(k.rotations, 0, 0, i ? 0.0f : 6.0f);
            Leg(k.rotations, 1, 0, i ? 0.0f : 6.0f);
            c->keys.push_back(k);
        }
        out["laugh"] = c;
    }
    {
        auto c = Make("sad", 3.0f, true);
        for (float t : {0.0f, 1.5f}) {
            float b = t > 0 ? 2.0f : 0.0f;
            ClipKey k = Key(t, {0, -0.015f, 0});
            Body(k.rotations, 10 + b, 10, 10, 28 + b, 0, 4);
            Arm(k.rotations, 0, -22, -4, -45);
            Arm(k.rotations, 1, -22, -4, -45);
            Leg(k.rotations, 0, 0, 4);
            Leg(k.rotations, 1, 0, 4);
            c->keys.push_back(k);
        }
        out["sad"] = c;
    }
    {
        auto c = Make("jump", 0.8f, false);
        ClipKey crouch = Key(0.12f, {0, -0.12f, 0});
        Body(crouch.rotations, 15, 5, 0, -5);
        Arm(crouch.rotations, 0, 30, 10, -20);
        Arm(crouch.rotations, 1, 30, 10, -20);
        Leg(crouch.rotations, 0, -40, 70);
        Leg(crouch.rotations, 1, -40, 70);
        ClipKey air = Key(0.4f, {0, 0.35f, 0});
        Body(air.rotations, -3, -5, 0, -8);
        Arm(air.rotations, 0, -150, 20, -10);
        Arm(air.rotations, 1, -150, 20, -10);
        Leg(air.rotations, 0, -20, 40);
        Leg(air.rotations, 1, 10, 30);
        ClipKey land = Key(0.7f, {0, -0.05f, 0});
        Body(land.rotations, 8, 3, 0, 0);
        Arm(land.rotations, 0, -10, 20, -20);
        Arm(land.rotations, 1, -10, 20, -20);
        Leg(land.rotations, 0, -20, 35);
        Leg(land.rotations, 1, -20, 35);
        c->keys = {Stand(0, 0), crouch, air, land, Stand(0.8f, 0)};
        out["jump"] = c;
    }
    {
        auto c = Make("fall", 0.7f, false);
        ClipKey trip = Key(0.2f, {0, -0.05f, 0.05f});
        Body(trip.rotations, -15, -10, 0, -15);
        Arm(trip.rotations, 0, -60, 50, -20);
        Arm(trip.rotations, 1, -70, 40, -30);
        Leg(trip.rotations, 0, -40, 20);
        Leg(trip.rotations, 1, 10, 30);
        ClipKey down = Key(0.7f, {0, -0.5f, -0.1f});
        Body(down.rotations, -20, -8, 0, 8, 0, 6);
        Arm(down.rotations, 0, 35, 30, -10);
        Arm(down.rotations, 1, 35, 30, -10);
        Leg(down.rotations, 0, -80, 20, 8);
        Leg(down.rotations, 1, -70, 35, 8);
        c->keys = {Stand(0, 0), trip, down};
        out["fall"] = c;
    }
    {
        auto c = Make("die", 1.2f, false);
        ClipKey knees = Key(0.5f, {0, -0.3f, 0});
        Body(knees.rotations, 20, 10, 10, 25);
        Arm(knees.rotations, 0, -10, 5, -10);
        Arm(knees.rotations, 1, -10, 5, -10);
        Leg(knees.rotations, 0, -60, 110);
        Leg(knees.rotations, 1, -60, 110);
        ClipKey flat = Key(1.2f, {0, -0.55f, 0.1f});
        Body(flat.rotations, 70, 10, 5, 10, 0, 10);
        Arm(flat.rotations, 0, -70, 20, -10);
        Arm(flat.rotations, 1, -80, 10, -10);
        Leg(flat.rotations, 0, -20, 100);
        Leg(flat.rotations, 1, -15, 110);
        c->keys = {Stand(0, 0), knees, flat};
        out["die"] = c;
    }
    {
        auto c = Make("celebrate", 0.8f, true);
        for (int i = 0; i < 2; ++i) {
            ClipKey k = Key(0.4f * float(i), {0, i ? 0.12f : 0.0f, 0});
            Body(k.rotations, i ? -4.0f : 4.0f, -3, 0, -10, 0, i ? 6.0f : -6.0f);
            Arm(k.rotations, 0, -10, i ? 165.0f : 145.0f, i ? -5.0f : -30.0f);
            Arm(k.rotations, 1, -10, i ? 145.0f : 165.0f, i ? -30.0f : -5.0f);
            Leg(k.rotations, 0, i ? -15.0f : 0.0f, i ? 30.0f : 10.0f);
            Leg(k.rotations, 1, i ? -5.0f : 0.0f, i ? 20.0f : 10.0f);
            c->keys.push_back(k);
        }
        out["celebrate"] = c;
    }
    return out;
}

const std::map<std::string, std::shared_ptr<const AnimationClip>>& Clips() {
    static const auto clips = BuildClips();
    return clips;
}

}  // namespace

const std::vector<std::string>& StoryStateNames() {
    static const std::vector<std::string> names = {"idie", "Sad Idle", "TucGian", "talk", "walk", "sit", "wave",
                                                   "laugh", "sad", "run", "jump", "fall", "die", "celebrate"};
    return names;
}

std::shared_ptr<const AnimationClip> StoryClip(const std::string& state) {
    auto it = Clips().find(state);
    return it == Clips().end() ? nullptr : it->second;
}

float GaitStrideSpeed(const std::string& state, float legLength) {
    for (const GaitShape& g : Gaits())
        if (state == g.name) return 4.0f * legLength * std::sin(glm::radians(g.legAngle)) / g.length;
    return 0.0f;
}

std::shared_ptr<AnimatorController> StoryController() {
    static auto c = [] {
        auto ctl = std::make_shared<AnimatorController>();
        ctl->name = "story";
        ctl->states = StoryStateNames();
        ctl->defaultState = "idie";
        ctl->clips = Clips();
        return ctl;
    }();
    return c;
}

std::shared_ptr<AnimatorController> RunnerController() {
    static auto c = [] {
        auto ctl = std::make_shared<AnimatorController>(*StoryController());
        ctl->name = "runner";
        ctl->transitions = {
            {"", "die", {{"isDie", true}}, 0.1f},
            {"", "jump", {{"IsJump", true}, {"isDie", false}}, 0.08f},
            {"", "run", {{"isPlay", true}, {"IsJump", false}, {"isDie", false}}, 0.12f},
            {"run", "idie", {{"isPlay", false}}, 0.2f},
        };
        return ctl;
    }();
    return c;
}

}  // namespace kemora
