// Keyed story clips. Angles are degrees relative to the rest pose (standing, arms hanging,
// facing +z): arms and legs swing forward with negative x; the left arm moves out with +z and
// the right with -z; the spine and head lean forward with +x, turn left with +y and tilt
// toward the left shoulder with -z. The hips roll with z (the weight shifts onto a leg).
#include "game/characters/StoryClips.h"

#include <cmath>
#include <map>

namespace kemora {

namespace {

using HB = HumanBone;
using Rot = std::pair<HB, glm::vec3>;

constexpr float kTau = 6.2831853f;

// side 0 = left, 1 = right: the right side mirrors y and z.
glm::vec3 M(int side, glm::vec3 e) { return side == 0 ? e : glm::vec3(e.x, -e.y, -e.z); }
void Arm(std::vector<Rot>& r, int side, float fwd, float out, float elbow, float twist = 0) {
    r.push_back({side == 0 ? HB::LeftUpperArm : HB::RightUpperArm, M(side, {fwd, twist, out})});
    r.push_back({side == 0 ? HB::LeftLowerArm : HB::RightLowerArm, M(side, {elbow, 0, 0})});
}
void Hand(std::vector<Rot>& r, int side, float bend, float roll = 0) {
    r.push_back({side == 0 ? HB::LeftHand : HB::RightHand, M(side, {bend, 0, roll})});
}
// The foot keeps flat on the ground for a straight or lightly bent leg; `foot` adds a point.
void Leg(std::vector<Rot>& r, int side, float fwd, float knee, float out = 0, float foot = 0) {
    r.push_back({side == 0 ? HB::LeftUpperLeg : HB::RightUpperLeg, M(side, {fwd, 0, out})});
    r.push_back({side == 0 ? HB::LeftLowerLeg : HB::RightLowerLeg, M(side, {knee, 0, 0})});
    r.push_back({side == 0 ? HB::LeftFoot : HB::RightFoot, M(side, {-knee - fwd + foot, 0, 0})});
}
void Body(std::vector<Rot>& r, float spine, float chest, float neck, float head, float headYaw = 0, float headRoll = 0) {
    r.push_back({HB::Spine, {spine, 0, 0}});
    r.push_back({HB::Chest, {chest, 0, 0}});
    r.push_back({HB::Neck, {neck, 0, 0}});
    r.push_back({HB::Head, {head, headYaw, headRoll}});
}
// Hips: yaw turns the pelvis, roll shifts the weight (the legs counter-roll to stay upright).
void Hips(std::vector<Rot>& r, float yaw, float roll) { r.push_back({HB::Hips, {0, yaw, roll}}); }

ClipKey Key(float t, glm::vec3 hips = glm::vec3(0.0f)) {
    ClipKey k;
    k.time = t;
    k.hips = hips;
    return k;
}

// A standing key: relaxed arms, straight legs; `shift` (-1..1) puts the weight on the left
// (+) or right (-) leg, the other knee easing.
ClipKey Stand(float t, float breath, float armOut = 9, float sway = 0, float shift = 0) {
    ClipKey k = Key(t, {shift * 0.012f, breath * 0.004f - std::abs(shift) * 0.006f, 0});
    const float roll = shift * 2.5f;
    Hips(k.rotations, 0, roll);
    Body(k.rotations, breath * 0.6f, breath * 1.2f, 0, -breath * 0.8f, 0, sway - roll * 0.6f);
    Arm(k.rotations, 0, -3, armOut + breath, -8);
    Arm(k.rotations, 1, -3, armOut + breath, -8);
    Hand(k.rotations, 0, -6);
    Hand(k.rotations, 1, -6);
    Leg(k.rotations, 0, 0, shift < 0 ? -shift * 9 : 0, -roll);
    Leg(k.rotations, 1, 0, shift > 0 ? shift * 9 : 0, roll);
    return k;
}

std::shared_ptr<AnimationClip> Make(const std::string& name, float length, bool loop) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    c->loop = loop;
    return c;
}

// The seated pose: thighs level, shins down, hands resting on the thighs.
ClipKey Seated(float t, float breath = 0, float lean = 0) {
    ClipKey k = Key(t, {0, -0.27f + breath * 0.003f, 0.05f});
    Body(k.rotations, -4 + lean, 2 + breath, 0, 3 - breath * 0.6f);
    Arm(k.rotations, 0, -32, 6, -42);
    Arm(k.rotations, 1, -32, 6, -42);
    Hand(k.rotations, 0, 10);
    Hand(k.rotations, 1, 10);
    Leg(k.rotations, 0, -88, 88, 4);
    Leg(k.rotations, 1, -88, 88, 4);
    return k;
}

// Kneeling on the right knee, the left foot planted before the body.
ClipKey Kneeling(float t, float breath = 0) {
    ClipKey k = Key(t, {0, -0.3f + breath * 0.003f, -0.02f});
    Body(k.rotations, 2, 2 + breath, 0, -6 - breath);
    Leg(k.rotations, 0, -85, 88, 6);
    Leg(k.rotations, 1, 8, 98, 2, 60);
    return k;
}

// A gait over one cycle: legs swing by legA; the stance leg is straight and the swing leg
// folds by knee; arms counter-swing; the chest turns against the hips. footSpeed is the
// ground speed per unit of leg length at which the stance foot stays put: it travels
// 2 sin(legA) leg lengths in half a cycle.
std::shared_ptr<AnimationClip> Gait(const std::string& name, float len, float legA, float knee, float armA, float elbow,
                                    float lean, float bob, int raisedArm = -1) {
    auto c = Make(name, len, true);
    c->footSpeed = 4.0f * std::sin(glm::radians(legA)) / len;
    constexpr int kKeys = 16;
    for (int i = 0; i < kKeys; ++i) {
        float ph = float(i) / float(kKeys) * kTau;
        float s = std::sin(ph);
        // The body is lowest with the legs apart (both feet down) and highest as they pass.
        ClipKey k = Key(len * float(i) / float(kKeys), {0, -bob * std::abs(s), 0});
        Hips(k.rotations, s * legA * 0.25f, 0);
        k.rotations.push_back({HB::Spine, {lean, -s * legA * 0.15f, 0}});
        k.rotations.push_back({HB::Chest, {lean * 0.5f, -s * legA * 0.15f, 0}});
        k.rotations.push_back({HB::Neck, {0, 0, 0}});
        k.rotations.push_back({HB::Head, {-lean * 0.5f, 0, 0}});
        // Each foot is planted half the cycle: its place under the hips moves back at one steady
        // speed (the leg's angle the arcsine of a line, the knee long), so paced to the ground
        // speed it keeps still; the other half it swings forward, the knee folding on the way.
        // Sixteen keys keep the easing between keys small.
        auto leg = [&](float phase, float& angle, float& bend) {
            phase -= std::floor(phase);
            if (phase < 0.5f) {
                angle = glm::degrees(std::asin(std::sin(glm::radians(legA)) * (-1.0f + 4.0f * phase)));
                bend = knee * 0.1f;
            } else {
                const float u = (phase - 0.5f) * 2.0f;
                angle = legA * std::cos(u * 3.14159265f);
                bend = knee * std::sin(u * 3.14159265f) + knee * 0.1f;
            }
        };
        const float phase = float(i) / float(kKeys) + 0.25f;  // the left foot lands a quarter in, as before
        float la, lk, ra, rk;
        leg(phase, la, lk);
        leg(phase + 0.5f, ra, rk);
        Leg(k.rotations, 0, la, lk, 0, 0);
        Leg(k.rotations, 1, ra, rk, 0, 0);
        for (int side = 0; side < 2; ++side) {
            if (side == raisedArm) {
                Arm(k.rotations, side, -130, 35, -35, 0);
                Hand(k.rotations, side, -20);
            } else {
                Arm(k.rotations, side, (side == 0 ? armA : -armA) * s, 8, elbow);
                Hand(k.rotations, side, -5);
            }
        }
        c->keys.push_back(k);
    }
    return c;
}

// A talking loop: nods and hand gestures; mood shapes the body and the hands' reach.
struct TalkStyle {
    float spine, head, headRoll;
    float armFwd[2][4];  // per side, per key
    float armOut[2][4];
    float elbow[2][4];
    float nod[4];
    float bounce;
    float len;
};
std::shared_ptr<AnimationClip> Talk(const std::string& name, const TalkStyle& st, bool seated = false) {
    auto c = Make(name, st.len, true);
    for (int i = 0; i < 4; ++i) {
        float t = st.len * float(i) / 4.0f;
        ClipKey k = seated ? Seated(t, float(i % 2)) : Key(t, {0, st.bounce * float(i % 2), 0});
        if (seated) k.rotations.erase(k.rotations.begin(), k.rotations.begin() + 8);  // body and arms
        Body(k.rotations, st.spine, st.spine * 0.8f + float(i % 2), 1, st.head + st.nod[i], (i % 2 ? 5.0f : -4.0f),
             st.headRoll + (i == 1 ? 3.0f : 0.0f));
        for (int side = 0; side < 2; ++side) {
            Arm(k.rotations, side, st.armFwd[side][i], st.armOut[side][i], st.elbow[side][i], side ? -15.0f : 10.0f);
            Hand(k.rotations, side, -10, side ? -10.0f : 0.0f);
        }
        if (!seated) {
            Hips(k.rotations, 0, i < 2 ? 1.5f : -1.5f);
            Leg(k.rotations, 0, 0, i < 2 ? 0.0f : 5.0f, -(i < 2 ? 1.5f : -1.5f));
            Leg(k.rotations, 1, 0, i < 2 ? 5.0f : 0.0f, i < 2 ? 1.5f : -1.5f);
        }
        c->keys.push_back(k);
    }
    return c;
}

std::map<std::string, std::shared_ptr<const AnimationClip>> BuildClips() {
    std::map<std::string, std::shared_ptr<const AnimationClip>> out;
    {
        // Breathing twice while the weight moves from one leg to the other and back.
        auto c = Make("idie", 6.0f, true);
        c->keys = {Stand(0, 0, 9, 0, 0.6f),     Stand(1.5f, 2.0f, 10, 1.0f, 0.7f), Stand(3.0f, 0, 9, 0, -0.6f),
                   Stand(4.5f, 2.0f, 10, -1.0f, -0.7f)};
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
    // Talking, per mood.
    const TalkStyle neutral{1, 0, 0,
                            {{-4, -30, -8, -38}, {-35, -50, -28, -55}},
                            {{9, 14, 9, 16}, {14, 18, 12, 20}},
                            {{-10, -55, -12, -60}, {-65, -50, -70, -45}},
                            {0, 7, -2, 5}, 0.003f, 1.6f};
    out["talk"] = Talk("talk", neutral);
    out["sit talk"] = Talk("sit talk", {-4, 3, 0,
                                        {{-32, -45, -32, -50}, {-45, -60, -40, -62}},
                                        {{6, 12, 6, 14}, {8, 14, 8, 16}},
                                        {{-42, -60, -42, -62}, {-60, -50, -65, -45}},
                                        {0, 6, -2, 4}, 0, 1.6f}, true);
    out["sit laugh"] = Talk("sit laugh", {-8, -12, 3,
                                          {{-40, -40, -40, -40}, {-40, -40, -40, -40}},
                                          {{10, 12, 10, 12}, {10, 12, 10, 12}},
                                          {{-80, -85, -80, -85}, {-80, -85, -80, -85}},
                                          {0, -5, 0, -5}, 0, 0.5f}, true);
    out["sit sad"] = Talk("sit sad", {14, 24, 4,
                                      {{-30, -30, -30, -30}, {-30, -30, -30, -30}},
                                      {{-6, -6, -6, -6}, {-6, -6, -6, -6}},
                                      {{-35, -37, -35, -37}, {-35, -37, -35, -37}},
                                      {0, 2, 0, 2}, 0, 3.0f}, true);
    out["talk happy"] = Talk("talk happy", {-3, -6, 0,
                                            {{-40, -55, -35, -60}, {-45, -60, -40, -55}},
                                            {{30, 40, 28, 42}, {30, 42, 32, 40}},
                                            {{-40, -25, -45, -20}, {-35, -25, -40, -20}},
                                            {0, -6, 2, -5}, 0.015f, 1.2f});
    out["talk sad"] = Talk("talk sad", {8, 16, 4,
                                        {{-8, -10, -8, -12}, {-40, -48, -42, -50}},
                                        {{4, 5, 4, 6}, {-18, -20, -16, -22}},
                                        {{-15, -18, -15, -20}, {-100, -105, -98, -108}},
                                        {0, 4, 1, 5}, 0, 2.0f});
    out["talk angry"] = Talk("talk angry", {4, -4, 0,
                                            {{-20, -20, -20, -20}, {-55, -80, -50, -85}},
                                            {{35, 35, 35, 35}, {10, 6, 12, 6}},
                                            {{-95, -95, -95, -95}, {-70, -15, -75, -10}},
                                            {0, 8, -2, 9}, 0.004f, 1.1f});
    out["talk shy"] = Talk("talk shy", {4, 12, -8,
                                        {{-28, -30, -27, -31}, {-28, -30, -27, -31}},
                                        {{-16, -18, -16, -18}, {-16, -18, -16, -18}},
                                        {{-35, -38, -35, -40}, {-35, -38, -35, -40}},
                                        {0, 3, 0, 4}, 0, 2.0f});
    {
        auto walk = Gait("walk", 1.0f, 24, 45, 20, -15, 3, 0.04f);
        walk->rootSpeed = 1.0f;
        out["walk"] = walk;
    }
    {
        auto run = Gait("run", 0.6f, 40, 95, 45, -80, 14, 0.07f);
        run->rootSpeed = 2.8f;  // the runner's pace when the clip carries it
        out["run"] = run;
    }
    out["umbrella walk"] = Gait("umbrella walk", 1.0f, 22, 40, 18, -15, 2, 0.035f, 1);
    // Sitting: down, held, talking seated, and back up.
    {
        auto c = Make("sit", 0.9f, false);
        ClipKey lower = Key(0.45f, {0, -0.16f, 0.09f});
        Body(lower.rotations, 22, 4, 0, -8);
        Arm(lower.rotations, 0, -40, 10, -30);
        Arm(lower.rotations, 1, -40, 10, -30);
        Leg(lower.rotations, 0, -60, 70, 3);
        Leg(lower.rotations, 1, -60, 70, 3);
        c->keys = {Stand(0, 0), lower, Seated(0.9f)};
        out["sit"] = c;
    }
    {
        auto c = Make("sitting", 4.0f, true);
        c->keys = {Seated(0), Seated(2.0f, 1.5f, 1)};
        out["sitting"] = c;
    }
    {
        auto c = Make("stand up", 0.8f, false);
        ClipKey rise = Key(0.35f, {0, -0.17f, 0.09f});
        Body(rise.rotations, 28, 6, 0, -10);
        Arm(rise.rotations, 0, -30, 10, -25);
        Arm(rise.rotations, 1, -30, 10, -25);
        Leg(rise.rotations, 0, -62, 75, 3);
        Leg(rise.rotations, 1, -62, 75, 3);
        c->keys = {Seated(0), rise, Stand(0.8f, 0)};
        out["stand up"] = c;
    }
    {
        auto c = Make("wave", 1.0f, true);
        for (int i = 0; i < 2; ++i) {
            ClipKey k = Key(0.5f * float(i));
            Body(k.rotations, 0, -2, 0, -3, 0, i ? 5.0f : -3.0f);
            Arm(k.rotations, 0, -3, 9, -8);
            k.rotations.push_back({HB::RightUpperArm, M(1, {-10, 0, 150})});
            k.rotations.push_back({HB::RightLowerArm, M(1, {-10, 0, i ? 30.0f : -20.0f})});
            Hand(k.rotations, 1, 0, i ? 15.0f : -15.0f);
            Leg(k.rotations, 0, 0, 0);
            Leg(k.rotations, 1, 0, 0);
            c->keys.push_back(k);
        }
        out["wave"] = c;
    }
    {
        // Shoulders shake, the head tips back, hands to the belly.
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
        // Hunched, one hand to the eyes.
        auto c = Make("sad", 3.0f, true);
        for (float t : {0.0f, 1.5f}) {
            float b = t > 0 ? 2.0f : 0.0f;
            ClipKey k = Key(t, {0, -0.015f, 0});
            Body(k.rotations, 10 + b, 10, 10, 28 + b, 0, 4);
            Arm(k.rotations, 0, -22, -4, -45);
            Arm(k.rotations, 1, -60 - b, -22, -115 - b);
            Hand(k.rotations, 1, 20);
            Leg(k.rotations, 0, 0, 4);
            Leg(k.rotations, 1, 0, 4);
            c->keys.push_back(k);
        }
        out["sad"] = c;
    }
    {
        // Arms around the partner standing close in front, cheek to the side, a slow rock.
        auto c = Make("hug", 3.0f, true);
        for (int i = 0; i < 2; ++i) {
            float r = i ? 3.0f : -3.0f;
            ClipKey k = Key(1.5f * float(i), {0, i ? 0.003f : 0.0f, 0.02f});
            Hips(k.rotations, 0, r * 0.5f);
            Body(k.rotations, 6, 6 + float(i), 0, 4, 18, r);
            // Upper arms forward and turned on their length, so the elbows bend the forearms
            // round in the level plane.
            Arm(k.rotations, 0, -72, 90, -85 - float(i) * 4);
            Arm(k.rotations, 1, -68, 90, -90 - float(i) * 4);
            Hand(k.rotations, 0, 0);
            Hand(k.rotations, 1, 0);
            Leg(k.rotations, 0, 0, 4, -r * 0.5f);
            Leg(k.rotations, 1, 0, 4, r * 0.5f);
            c->keys.push_back(k);
        }
        out["hug"] = c;
    }
    {
        // Holding hands side by side: the near hand reaches down and out; glances across.
        auto c = Make("hold hands", 4.0f, true);
        for (int i = 0; i < 2; ++i) {
            ClipKey k = Stand(2.0f * float(i), i ? 1.5f : 0.0f, 9, 0, i ? 0.4f : -0.4f);
            k.rotations.erase(k.rotations.begin() + 5, k.rotations.begin() + 9);  // the arms
            for (auto& [b, e] : k.rotations)
                if (b == HB::Head) e.y = i ? 14.0f : 8.0f;
            Arm(k.rotations, 0, -18, 22, -12, 20);
            Arm(k.rotations, 1, -18, 22, -12, 20);
            c->keys.push_back(k);
        }
        out["hold hands"] = c;
    }
    {
        // The proposal: down onto the right knee, then both hands hold the ring out.
        auto c = Make("kneel", 2.0f, false);
        ClipKey step = Key(0.45f, {0, -0.08f, 0.04f});
        Body(step.rotations, 12, 4, 0, -4);
        Arm(step.rotations, 0, -20, 12, -20);
        Arm(step.rotations, 1, -20, 12, -20);
        Leg(step.rotations, 0, -55, 45, 5);
        Leg(step.rotations, 1, 10, 30);
        ClipKey down = Kneeling(1.0f);
        Arm(down.rotations, 0, -30, 8, -40);
        Arm(down.rotations, 1, -30, 8, -40);
        ClipKey offer = Kneeling(2.0f, 1);
        Arm(offer.rotations, 0, -78, -14, -28);
        Arm(offer.rotations, 1, -78, -14, -28);
        Hand(offer.rotations, 0, -25);
        Hand(offer.rotations, 1, -25);
        c->keys = {Stand(0, 0), step, down, offer};
        out["kneel"] = c;
    }
    {
        auto c = Make("kneel up", 0.9f, false);
        ClipKey from = Kneeling(0, 1);
        Arm(from.rotations, 0, -78, -14, -28);
        Arm(from.rotations, 1, -78, -14, -28);
        ClipKey push = Key(0.45f, {0, -0.12f, 0.04f});
        Body(push.rotations, 16, 4, 0, -4);
        Arm(push.rotations, 0, -25, 12, -25);
        Arm(push.rotations, 1, -25, 12, -25);
        Leg(push.rotations, 0, -55, 55, 5);
        Leg(push.rotations, 1, 5, 40);
        c->keys = {from, push, Stand(0.9f, 0)};
        out["kneel up"] = c;
    }
    {
        // Giving: the right hand reaches out at chest height and holds there.
        auto c = Make("give", 1.6f, false);
        ClipKey reach = Stand(0.6f, 1, 9, 0, 0.3f);
        reach.rotations.erase(reach.rotations.begin() + 5 + 2, reach.rotations.begin() + 9);  // right arm
        Arm(reach.rotations, 1, -72, 4, -18, -30);
        Hand(reach.rotations, 1, -15, -30);
        for (auto& [b, e] : reach.rotations)
            if (b == HB::Spine) e.x = 6;
        ClipKey hold = reach;
        hold.time = 1.6f;
        c->keys = {Stand(0, 0), reach, hold};
        out["give"] = c;
    }
    {
        // Receiving: both hands come forward, palms up, and take the thing.
        auto c = Make("receive", 1.6f, false);
        ClipKey open = Stand(0.6f, 1);
        open.rotations.erase(open.rotations.begin() + 5, open.rotations.begin() + 9);
        Arm(open.rotations, 0, -55, -6, -35, -60);
        Arm(open.rotations, 1, -55, -6, -35, -60);
        ClipKey take = Stand(1.6f, 0);
        take.rotations.erase(take.rotations.begin() + 5, take.rotations.begin() + 9);
        Arm(take.rotations, 0, -35, -12, -70, -40);
        Arm(take.rotations, 1, -35, -12, -70, -40);
        for (auto& [b, e] : take.rotations)
            if (b == HB::Head) e.x = 10;
        c->keys = {Stand(0, 0), open, take};
        out["receive"] = c;
    }
    {
        // An umbrella held up over the head in the right hand; the left hangs; a slow sway.
        auto c = Make("umbrella", 4.0f, true);
        for (int i = 0; i < 2; ++i) {
            ClipKey k = Stand(2.0f * float(i), i ? 1.5f : 0.0f, 9, i ? 1.0f : -1.0f, i ? 0.5f : -0.5f);
            k.rotations.erase(k.rotations.begin() + 5 + 2, k.rotations.begin() + 9);
            Arm(k.rotations, 1, -130 - float(i) * 2, 35, -35);
            Hand(k.rotations, 1, -20);
            c->keys.push_back(k);
        }
        out["umbrella"] = c;
    }
    {
        // Looking at a phone held in the right hand at chest height; the thumb taps.
        auto c = Make("phone", 2.0f, true);
        for (int i = 0; i < 2; ++i) {
            ClipKey k = Stand(1.0f * float(i), i ? 1.0f : 0.0f, 9, 0, 0.3f);
            k.rotations.erase(k.rotations.begin() + 5, k.rotations.begin() + 9);
            for (auto& [b, e] : k.rotations) {
                if (b == HB::Head) e.x = 24 + float(i) * 2;
                if (b == HB::Neck) e.x = 8;
            }
            Arm(k.rotations, 0, -6, 6, -12);
            Arm(k.rotations, 1, -22, -8, -85, -30);
            Hand(k.rotations, 1, i ? -28.0f : -22.0f);
            c->keys.push_back(k);
        }
        out["phone"] = c;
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
        Leg(air.rotations, 0, -20, 40, 0, 20);
        Leg(air.rotations, 1, 10, 30, 0, 20);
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

// Built on the first call and kept for the rest of the program, so the lookups and both
// controllers share the same clip objects.
const std::map<std::string, std::shared_ptr<const AnimationClip>>& Clips() {
    static const auto clips = BuildClips();
    return clips;
}

}  // namespace

const std::vector<std::string>& StoryStateNames() {
    static const std::vector<std::string> names = {
        "idie",     "Sad Idle",  "TucGian",    "talk",  "walk",     "sit",        "wave",       "laugh",
        "sad",      "run",       "jump",       "fall",  "die",      "celebrate",  "talk happy", "talk sad",
        "talk angry", "talk shy", "sitting",   "sit talk", "stand up", "hug",     "hold hands", "kneel",
        "kneel up", "give",      "receive",    "umbrella", "umbrella walk", "phone",    "sit laugh",  "sit sad"};
    return names;
}

std::shared_ptr<const AnimationClip> StoryClip(const std::string& state) {
    auto it = Clips().find(state);
    return it == Clips().end() ? nullptr : it->second;
}

std::shared_ptr<AnimatorController> StoryController() {
    static auto c = [] {
        auto ctl = std::make_shared<AnimatorController>();
        ctl->name = "story";
        ctl->states = StoryStateNames();
        ctl->defaultState = "idie";
        ctl->clips = Clips();
        // Sitting and kneeling are postures: reaching one from standing, or standing from one,
        // plays the clip that gets there before the asked state.
        for (const char* s : {"sit", "sitting", "sit talk", "sit laugh", "sit sad"}) ctl->posture[s] = "seated";
        ctl->posture["kneel"] = "kneeling";
        ctl->bridges = {{{"", "seated"}, "sit"}, {{"seated", ""}, "stand up"}, {{"kneeling", ""}, "kneel up"},
                        {{"", "kneeling"}, "kneel"}, {{"seated", "kneeling"}, "stand up"},
                        {{"kneeling", "seated"}, "kneel up"}};
        return ctl;
    }();
    return c;
}

// Copies the story controller on the first call: name and transitions become its own, while the
// clips stay shared. Later changes to the story controller's own fields do not reach this copy.
std::shared_ptr<AnimatorController> RunnerController() {
    static auto c = [] {
        auto ctl = std::make_shared<AnimatorController>(*StoryController());
        ctl->name = "runner";
        // The first three conditions exclude one another, so a death beats a jump and a jump beats
        // running: with isPlay, IsJump and isDie all true only "die" matches. A new transition of
        // this kind should test the stronger flags as false too.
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
