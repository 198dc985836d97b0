// The procedural character: rig layout from the proportions, body, head and hair meshes.
#include "game/characters/CharacterBuilder.h"

#include <array>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"
#include "engine/render/ContactShadow.h"
#include "game/characters/MeshBuilder.h"

namespace kemora {

namespace {

using HB = HumanBone;

// Bone positions in character space for a description (every rest rotation is identity).
struct Layout {
    // Joint positions measured from the character's origin at ground level, not from the parent
    // bone; BuildCharacterObjects turns them into local offsets.
    std::array<glm::vec3, kHumanBoneCount> at{};
    // Entry i is the parent of bone i, and -1 marks the root. Every parent has a lower index than
    // its child, which lets BuildCharacterObjects create the bones in a single pass. The arm
    // chains hang from entry 2 and the leg chains from entry 0.
    int parent[kHumanBoneCount] = {-1, 0, 1, 2, 3, 2, 5, 6, 2, 8, 9, 0, 11, 12, 0, 14, 15};
    float footH = 0.07f;
    glm::vec3& operator[](HB b) { return at[BoneIndex(b)]; }
    const glm::vec3& operator[](HB b) const { return at[BoneIndex(b)]; }
};

Layout MakeLayout(const CharacterDesc& d) {
    Layout l;
    // With legLength 0.8 the hips sit at 0.87, which leaves the ankles at footH above the ground.
    float hipsY = d.legLength + l.footH;
    l[HB::Hips] = {0, hipsY, 0};
    l[HB::Spine] = {0, hipsY + 0.06f, 0};
    // With torsoLength 0.5 the spine, chest, neck and head lie 0.06, 0.26, 0.5 and 0.535 above the
    // hips. A torsoLength of 0.1 or less would put the chest level with the neck or above it.
    l[HB::Chest] = {0, hipsY + 0.06f + d.torsoLength * 0.4f, 0};
    l[HB::Neck] = {0, hipsY + d.torsoLength, 0};
    l[HB::Head] = {0, hipsY + d.torsoLength + 0.035f, 0};
    // Places the shoulder joint outside the torso: with bodyWidth 0.3, limbRadius 0.05 and no
    // belly it is 0.195 from the middle, while the chest radius in BuildBodyMesh is 0.15. A belly
    // moves the arms further out.
    float sx = d.bodyWidth * 0.5f + d.limbRadius * 0.9f + d.belly * 0.5f;
    float sy = hipsY + d.torsoLength - d.limbRadius * 1.7f;
    for (int side = 0; side < 2; ++side) {
        float s = side == 0 ? 1.0f : -1.0f;  // left is +x (the character faces +z)
        HB up = side == 0 ? HB::LeftUpperArm : HB::RightUpperArm;
        HB lo = side == 0 ? HB::LeftLowerArm : HB::RightLowerArm;
        HB ha = side == 0 ? HB::LeftHand : HB::RightHand;
        l[up] = {s * sx, sy, 0};
        // Elbow and hand sit slightly further out than the shoulder, by 0.01 and 0.015, so the
        // arms hang a little away from the body.
        l[lo] = {s * (sx + 0.01f), sy - d.armLength * 0.5f, 0};
        l[ha] = {s * (sx + 0.015f), sy - d.armLength * 0.96f, 0};
        HB ul = side == 0 ? HB::LeftUpperLeg : HB::RightUpperLeg;
        HB ll = side == 0 ? HB::LeftLowerLeg : HB::RightLowerLeg;
        HB ft = side == 0 ? HB::LeftFoot : HB::RightFoot;
        float lx = d.bodyWidth * 0.24f + d.belly * 0.3f;
        l[ul] = {s * lx, hipsY - 0.04f, 0};
        // The knee is halfway between hip joint and ankle, raised by 0.01: with legLength 0.8
        // these are at 0.83 and 0.07, so the knee is at 0.46.
        l[ll] = {s * lx, (hipsY - 0.04f + l.footH) * 0.5f + 0.01f, 0};
        l[ft] = {s * lx, l.footH, 0};
    }
    return l;
}

// Scales the colour and leaves alpha alone; a factor below 1 darkens, and 1 returns the colour
// unchanged.
glm::vec4 Shade(glm::vec4 c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
glm::vec4 Mix(glm::vec4 a, glm::vec4 b, float t) { return glm::mix(a, b, t); }

// Decides the forearm colour only. A top not named here, such as "tshirt" or "dress", leaves the
// forearms bare.
bool LongSleeves(const std::string& top) { return top == "blazer" || top == "hoodie" || top == "tunic" || top == "shirt"; }

}  // namespace

// Gives callers the same joints that the body mesh and the bone objects are built from, so
// positions taken from here match both.
std::array<glm::vec3, kHumanBoneCount> ProceduralJoints(const CharacterDesc& d) { return MakeLayout(d).at; }

// Builds the whole body as one mesh in character space from overlapping simple shapes. Each shape
// belongs to the bone chosen last through `bone`, so moving a shape past such a call ties it to
// another joint. The joints come from MakeLayout, as the bone objects' do, and that keeps the skin
// and the skeleton aligned.
std::shared_ptr<const MeshData> BuildBodyMesh(const CharacterDesc& d) {
    Layout l = MakeLayout(d);
    MeshBuilder mb;
    auto bone = [&](HB b) { mb.SetBone(BoneIndex(b)); };
    const float lr = d.limbRadius;
    const glm::vec4 top = d.topColour, bottom = d.bottomColour, skin = d.skin;
    // A dress counts as a skirt whatever `bottom` says; the leg colours below depend on it.
    const bool skirt = d.bottom == "skirt" || d.top == "dress";
    const bool shorts = d.bottom == "shorts";
    const float hipsY = l[HB::Hips].y;

    // Pelvis (hips bone) and torso (chest bone).
    bone(HB::Hips);
    glm::vec4 pelvisColour = d.top == "dress" ? top : bottom;
    mb.Ellipsoid({0, hipsY + 0.02f, 0}, {d.bodyWidth * 0.44f + d.belly * 0.6f, 0.1f, d.bodyDepth * 0.46f + d.belly * 0.6f},
                 pelvisColour);
    bone(HB::Chest);
    // The spine bone is 0.06 above the hips, so the waist lies 0.01 above them.
    float waistY = l[HB::Spine].y - 0.05f;
    float topY = l[HB::Neck].y + 0.01f;
    // The belly widens the waist fully but the chest by only 0.3 of it. With bodyWidth 0.3 the
    // radii are 0.126 and 0.15; a belly of 0.1 makes them 0.226 and 0.18, so the torso becomes
    // widest at the bottom.
    float r0 = d.bodyWidth * 0.42f + d.belly, r1 = d.bodyWidth * 0.5f + d.belly * 0.3f;
    // Front-to-back flattening of the torso. For a width of 0.3 and a depth of 0.2 it is 0.67; a
    // belly of 0.1 raises it to 0.77, a rounder section.
    float depth = (d.bodyDepth + d.belly * 1.4f) / (d.bodyWidth + d.belly * 1.4f);
    mb.Capsule({0, waistY + r0 * 0.35f, 0}, {0, topY - r1 * 0.45f, 0}, r0, r1, top, depth, 16, 0.35f);
    // Shoulders.
    for (float s : {1.0f, -1.0f})
        mb.Ellipsoid({s * (d.bodyWidth * 0.42f + d.belly * 0.4f), topY - lr * 1.5f, 0}, glm::vec3(lr * 1.3f), top, 8, 10);
    // Base depth for the flat clothing details. Each adds its own small offset so layers do not
    // share a plane: the blazer's shirt front is at +0.005 and the tie at +0.018.
    float front = (d.bodyDepth + d.belly) * 0.5f;
    if (d.top == "blazer") {
        // Open jacket over a light shirt and, for the man, a tie.
        mb.Box({0, topY - d.torsoLength * 0.28f, front + 0.005f}, {d.bodyWidth * 0.1f, d.torsoLength * 0.26f, 0.01f},
               d.accent);
        if (!d.female)
            mb.Box({0, topY - d.torsoLength * 0.3f, front + 0.018f}, {0.018f, d.torsoLength * 0.2f, 0.006f},
                   Shade(d.extraColour, 1.0f));
    } else if (d.top == "shirt") {
        // Two collar tabs, turned by 0.5 radians in opposite directions so that they mirror each
        // other.
        for (float s : {1.0f, -1.0f})
            mb.Box({s * 0.035f, topY - 0.03f, front * 0.8f}, {0.035f, 0.018f, 0.02f}, d.accent,
                   glm::mat3(glm::rotate(glm::mat4(1.0f), s * 0.5f, glm::vec3(0, 0, 1))));
    } else if (d.top == "hoodie") {
        // The hood lies behind the neck (negative z) and the pocket on the front, both in darker
        // shades of the top so they stand out from it.
        mb.Ellipsoid({0, topY - 0.02f, -front * 0.7f}, {d.bodyWidth * 0.4f, 0.09f, 0.08f}, Shade(top, 0.9f), 8, 12);
        mb.Box({0, waistY + 0.1f, front + 0.004f}, {d.bodyWidth * 0.22f, 0.06f, 0.01f}, Shade(top, 0.85f));
    } else if (d.top == "tshirt") {
        // A neckline band in the accent colour.
        mb.Capsule({-0.05f, topY - 0.025f, front * 0.55f}, {0.05f, topY - 0.025f, front * 0.55f}, 0.018f, 0.018f, d.accent, 1, 6);
    }
    // The apron is split between two bones: the lower part follows the hips and the bib follows
    // the chest, so it bends with the torso.
    if (d.Has("apron")) {
        bone(HB::Hips);
        mb.Box({0, hipsY - 0.02f, front + d.belly * 0.3f + 0.03f}, {d.bodyWidth * 0.36f, 0.17f, 0.012f}, d.accent);
        bone(HB::Chest);
        mb.Box({0, topY - d.torsoLength * 0.35f, front + 0.01f}, {d.bodyWidth * 0.24f, d.torsoLength * 0.2f, 0.01f},
               d.accent);
    }
    // Skirt, dress or tunic panels hang from the hips.
    bone(HB::Hips);
    if (d.top == "dress") {
        // The hem ends 0.55 of the leg length below the hips: with legLength 0.8 that is 0.43,
        // just under the knee at 0.46.
        mb.Cone({0, waistY + 0.02f, 0}, d.bodyWidth * 0.42f, {0, hipsY - d.legLength * 0.55f, 0}, d.bodyWidth * 0.78f, top,
                0.8f, 20);
        // The belt is a capsule with almost no length. Its ends differ by 0.001, which still gives
        // it an axis, and its radius of 0.43 of the body width is just above the 0.42 at the top
        // of the dress, so it shows.
        mb.Capsule({0, waistY + 0.01f, 0}, {0, waistY + 0.011f, 0.0f}, d.bodyWidth * 0.43f, d.bodyWidth * 0.43f, d.accent,
                   depth, 16, 0.15f);
    } else if (d.bottom == "skirt") {
        // Shorter than the dress: at 0.4 of the leg length the hem is at 0.55 for legLength 0.8,
        // above the knee.
        mb.Cone({0, waistY, 0}, d.bodyWidth * 0.44f, {0, hipsY - d.legLength * 0.4f, 0}, d.bodyWidth * 0.64f, bottom, 0.8f,
                18);
    }
    // Not part of the chain above, so a tunic gets its panels whatever `bottom` is. The 0.45
    // flattening keeps them closer to the body than the 0.8 used for skirts.
    if (d.top == "tunic")
        mb.Cone({0, waistY, 0}, d.bodyWidth * 0.44f, {0, hipsY - d.legLength * 0.7f, 0}, d.bodyWidth * 0.5f, top, 0.45f, 18);
    // Neck.
    bone(HB::Neck);
    // The neck runs 0.03 below its own joint and 0.02 above the head joint, so it overlaps torso
    // and head and hides the seams when either bone turns.
    mb.Capsule(l[HB::Neck] - glm::vec3(0, 0.03f, 0), l[HB::Head] + glm::vec3(0, 0.02f, 0), lr * 0.9f, lr * 0.9f,
               Shade(skin, 0.94f), 1.0f, 10);

    // Arms.
    for (int side = 0; side < 2; ++side) {
        HB up = side == 0 ? HB::LeftUpperArm : HB::RightUpperArm;
        HB lo = side == 0 ? HB::LeftLowerArm : HB::RightLowerArm;
        HB ha = side == 0 ? HB::LeftHand : HB::RightHand;
        bool longSleeve = LongSleeves(d.top);
        // A dress leaves the upper arm bare and adds a short puffed sleeve at the shoulder; other
        // tops colour the upper arm, even when the forearm is bare.
        glm::vec4 upper = d.top == "dress" ? skin : top;
        bone(up);
        // Upper arm and forearm both have radius 0.95 of the limb at the elbow, so the two
        // capsules meet without a step.
        mb.Capsule(l[up], l[lo], lr * 1.05f, lr * 0.95f, upper, 1.0f, 10);
        if (d.top == "dress") mb.Ellipsoid(l[up] + glm::vec3(0, -0.02f, 0), glm::vec3(lr * 1.5f), top, 8, 10);
        bone(lo);
        mb.Capsule(l[lo], l[ha] + glm::vec3(0, 0.02f, 0), lr * 0.95f, lr * 0.82f, longSleeve ? top : skin, 1.0f, 10);
        bone(ha);
        // The hand is centred 0.035 below its bone, so turning the bone swings it about the wrist
        // and not about its own middle.
        mb.Ellipsoid(l[ha] + glm::vec3(0, -0.035f, 0.0f), {lr * 1.05f, lr * 1.25f, lr * 0.95f}, skin, 8, 10);
    }
    // Legs.
    for (int side = 0; side < 2; ++side) {
        HB ul = side == 0 ? HB::LeftUpperLeg : HB::RightUpperLeg;
        HB ll = side == 0 ? HB::LeftLowerLeg : HB::RightLowerLeg;
        HB ft = side == 0 ? HB::LeftFoot : HB::RightFoot;
        glm::vec4 thigh = skirt ? skin : bottom;
        // Shorts bare only the shin, while a skirt or dress bares the whole leg. The tunic line
        // comes last because it overrides both.
        glm::vec4 shin = (skirt || shorts) ? skin : bottom;
        if (d.top == "tunic") thigh = shin = bottom;
        bone(ul);
        // As at the elbow, both leg segments share one radius at the knee, 1.1 of the limb.
        mb.Capsule(l[ul], l[ll], lr * 1.3f, lr * 1.1f, thigh, 1.0f, 10);
        bone(ll);
        mb.Capsule(l[ll], l[ft] + glm::vec3(0, 0.03f, 0), lr * 1.1f, lr * 0.9f, shin, 1.0f, 10);
        bone(ft);
        // The shoe is shifted forward (+z) of the ankle, so the toes reach further out than the
        // heel.
        mb.Ellipsoid(l[ft] + glm::vec3(0, -0.025f, 0.045f), {lr * 1.25f, 0.05f, 0.1f}, d.shoes, 8, 10);
    }
    return mb.Finish();
}

namespace {

// Surface depth of the head ellipsoid at (x, y), for placing face features.
float FaceZ(float R, float x, float y) {
    // Solves the ellipsoid equation for z. Its radii, R, 0.95 R and 0.97 R, are those of the skull
    // in BuildHeadMesh; change them in one place only and the features sink into the face or float
    // off it. For R = 1, an eye at x 0.36, y -0.1 gives v = 0.859 and a depth of 0.90.
    float v = 1 - (x * x) / (R * R) - (y * y) / (0.95f * 0.95f * R * R);
    // Outside the head's outline v is negative; the limit at 0 gives depth 0 instead of a NaN.
    return 0.97f * R * std::sqrt(std::max(0.0f, v));
}

// Builds the skull and face around the head's centre, with sizes as fractions of headRadius so the
// face scales as a whole. No bone is set, because the finished mesh hangs as a rigid object under
// the head bone.
std::shared_ptr<const MeshData> BuildHeadMesh(const CharacterDesc& d) {
    const float R = d.headRadius;
    MeshBuilder mb;
    mb.Ellipsoid({0, 0, 0}, {R, R * 0.95f, R * 0.97f}, d.skin, 14, 20);
    for (float s : {1.0f, -1.0f}) mb.Ellipsoid({s * R * 0.96f, -0.08f * R, 0}, {0.14f * R, 0.22f * R, 0.12f * R}, d.skin, 6, 8);
    // Eyes: big ovals with a highlight; the girls' are larger and lashed.
    float ex = 0.36f * R, ey = -0.1f * R;
    float eh = d.female ? 0.2f * R : 0.16f * R, ew = d.female ? 0.13f * R : 0.115f * R;
    for (float s : {1.0f, -1.0f}) {
        float z = FaceZ(R, ex, ey);
        // The centre lies 0.01 R under the skin and the depth radius is 0.06 R, so the eye bulges
        // out by about 0.05 R.
        mb.Ellipsoid({s * ex, ey, z - 0.01f * R}, {ew, eh, 0.06f * R}, d.eyes, 8, 10);
        // The x offset is not multiplied by s, so both highlights sit on the same side of their
        // eyes, as if from one light. They reach 0.09 R beyond the skin, in front of the eye's
        // surface.
        mb.Ellipsoid({s * ex + 0.04f * R, ey + 0.06f * R, z + 0.045f * R}, glm::vec3(0.045f * R), glm::vec4(1), 4, 6);
        if (d.female) {
            // Multiplying the angle by s mirrors the lashes; one angle for both would tilt them
            // the same way.
            glm::mat3 tilt(glm::rotate(glm::mat4(1.0f), s * -0.35f, glm::vec3(0, 0, 1)));
            mb.Box({s * (ex + 0.09f * R), ey + eh * 0.85f, z - 0.01f * R}, {0.07f * R, 0.018f * R, 0.03f * R}, d.eyes, tilt);
        }
        // Brows: the mature and stern ones sit straighter.
        float by = ey + eh + 0.14f * R;
        // The positive angle lowers the inner ends of the brows into a frown; the negative one
        // lifts them slightly.
        float tiltB = d.Has("stern") ? 0.25f : -0.12f;
        glm::mat3 brow(glm::rotate(glm::mat4(1.0f), s * tiltB, glm::vec3(0, 0, 1)));
        // Measured again at the brow's height, since the forehead curves back from the depth used
        // for the eye.
        float bz = FaceZ(R, ex, by);
        mb.Box({s * ex, by, bz}, {0.11f * R, d.Has("stern") ? 0.03f * R : 0.02f * R, 0.02f * R}, Shade(d.hair, 0.9f), brow);
        // Blush.
        float cx = 0.56f * R, cy = -0.36f * R;
        // Sunk 0.02 R with a depth radius of 0.04 R, so only a thin patch of the blush shows above
        // the skin.
        mb.Ellipsoid({s * cx, cy, FaceZ(R, cx, cy) - 0.02f * R}, {0.12f * R, 0.07f * R, 0.04f * R},
                     Mix(d.skin, d.cheeks, d.female ? 0.8f : 0.45f), 6, 8);
    }
    // Nose and mouth.
    mb.Ellipsoid({0, -0.26f * R, FaceZ(R, 0, -0.26f * R)}, {0.045f * R, 0.04f * R, 0.04f * R}, Shade(d.skin, 0.92f), 4, 6);
    float my = -0.45f * R;
    mb.Ellipsoid({0, my, FaceZ(R, 0, my) - 0.015f * R}, {d.female ? 0.1f * R : 0.11f * R, 0.04f * R, 0.03f * R},
                 d.female ? d.lips : Shade(d.lips, 0.8f), 6, 8);
    // Two halves between the nose at -0.26 R and the mouth at -0.45 R, turned in opposite
    // directions so the outer ends droop.
    if (d.Has("mustache"))
        for (float s : {1.0f, -1.0f})
            mb.Ellipsoid({s * 0.1f * R, -0.36f * R, FaceZ(R, 0.1f * R, -0.36f * R)}, {0.13f * R, 0.045f * R, 0.04f * R},
                         Shade(d.hair, 0.8f), 5, 8,
                         glm::mat3(glm::rotate(glm::mat4(1.0f), s * -0.3f, glm::vec3(0, 0, 1))));
    if (d.Has("glasses")) {
        glm::vec4 frame = Shade(d.extraColour, 1.0f);
        for (float s : {1.0f, -1.0f}) {
            glm::vec3 c{s * ex, ey, FaceZ(R, ex, ey) + 0.05f * R};
            // Each rim is a ring of ten short capsules. The last one ends at a full turn, where
            // the first began, which closes the ring; the factor 0.85 flattens it into an oval.
            const int n = 10;
            float rr = 0.23f * R;
            for (int i = 0; i < n; ++i) {
                float a0 = 6.2831853f * float(i) / n, a1 = 6.2831853f * float(i + 1) / n;
                mb.Capsule(c + glm::vec3(std::cos(a0) * rr, std::sin(a0) * rr * 0.85f, 0),
                           c + glm::vec3(std::cos(a1) * rr, std::sin(a1) * rr * 0.85f, 0), 0.02f * R, 0.02f * R, frame, 1, 5);
            }
        }
        // The bridge joins the inner edges of the rims: 0.36 R less the rim radius of 0.23 R
        // leaves 0.13 R on either side of the nose.
        mb.Capsule({-ex + 0.23f * R, ey + 0.03f * R, FaceZ(R, 0.1f * R, ey) + 0.05f * R},
                   {ex - 0.23f * R, ey + 0.03f * R, FaceZ(R, 0.1f * R, ey) + 0.05f * R}, 0.02f * R, 0.02f * R, frame, 1, 5);
    }
    // Placed at -0.3 R, the lower tip of the ears, which are centred at -0.08 R with a height
    // radius of 0.22 R.
    if (d.Has("earrings"))
        for (float s : {1.0f, -1.0f}) mb.Ellipsoid({s * R * 0.98f, -0.3f * R, 0.02f * R}, glm::vec3(0.05f * R), d.extraColour, 5, 6);
    return mb.Finish();
}

// The main hair cap (top and sides), cut so the face shows; bangs for most styles.
std::shared_ptr<const MeshData> BuildHairCap(const CharacterDesc& d) {
    const float R = d.headRadius;
    // The "grey" style replaces the described hair colour. BuildHairBack and the cowlick in
    // BuildHairExtra repeat the same grey, so change all three together or the pieces will not
    // match.
    glm::vec4 hair = d.hairStyle == "grey" ? glm::vec4(0.72f, 0.72f, 0.74f, 1) : d.hair;
    MeshBuilder mb;
    // Marks where the cap's vertices begin. Reshape runs before the bangs are added, so the cut
    // does not touch them.
    size_t from = mb.vertexCount();
    bool longSides = d.female;
    mb.Ellipsoid({0, 0.05f * R, -0.03f * R}, {1.08f * R, 1.03f * R, 1.08f * R}, hair, 14, 20);
    // Heights of the hair's lower edge in head radii from the head's centre; more negative means
    // longer hair.
    float lowBack = longSides ? -0.65f : -0.45f, lowSide = longSides ? -0.35f : -0.05f;
    mb.Reshape(from, [&](glm::vec3& p, glm::vec3& n) {
        float f = p.z / R;  // +1 front, -1 back
        float side = std::abs(p.x) / R;
        // The hairline rises from back to front. Behind f = 0.2 it goes from lowBack to lowSide,
        // then climbs to 0.3 at f = 0.8; both parts give lowSide at 0.2, so there is no step. For
        // short sides at f = 0.5 the cut is halfway between -0.05 and 0.3, at 0.125.
        float cut = f > 0.2f ? glm::mix(lowSide, 0.3f, std::clamp((f - 0.2f) / 0.6f, 0.0f, 1.0f))
                             : glm::mix(lowBack, lowSide, std::clamp((f + 1.0f) / 1.2f, 0.0f, 1.0f));
        // Keeps hair at the temples, where the rising front line would otherwise expose the sides
        // of the head.
        if (side > 0.75f && f > 0.2f) cut = std::min(cut, lowSide + 0.15f);
        // Vertices below the line are moved up onto it, not removed, so the triangles stay intact
        // and the lower part folds into a flat underside. Its normals point down to suit, and the
        // 3% pull inwards tucks the edge in.
        if (p.y < cut * R) {
            p.y = cut * R;
            p *= glm::vec3(0.97f, 1, 0.97f);
            n = glm::vec3(0, -1, 0);
        }
    });
    // Bangs across the forehead.
    if (d.hairStyle != "grey" && d.hairStyle != "bun") {
        // A side-swept fringe: one long lock across the forehead, a shorter one on the other side.
        auto lock = [&](float x, float y, glm::vec3 radii, float roll) {
            mb.Ellipsoid({x, y, FaceZ(R, x, y) - 0.015f * R}, radii, hair, 8, 12,
                         glm::mat3(glm::rotate(glm::mat4(1.0f), roll, glm::vec3(0, 0, 1))) *
                             glm::mat3(glm::rotate(glm::mat4(1.0f), -x / R * 0.9f, glm::vec3(0, 1, 0))));
        };
        // Before tilting, this lock spans about -0.8 R to 0.4 R and the next 0.2 R to 0.8 R, so
        // they overlap and leave no gap in the fringe.
        lock(-0.2f * R, 0.5f * R, {0.6f * R, 0.22f * R, 0.07f * R}, -0.32f);
        lock(0.5f * R, 0.47f * R, {0.3f * R, 0.17f * R, 0.07f * R}, 0.45f);
        if (d.female) lock(-0.7f * R, 0.15f * R, {0.12f * R, 0.34f * R, 0.07f * R}, -0.12f);
    } else if (d.hairStyle == "bun") {
        // Swept back: a smooth band instead of bangs.
        mb.Ellipsoid({0, 0.45f * R, 0.55f * R}, {0.75f * R, 0.3f * R, 0.35f * R}, hair, 8, 12);
    }
    if (d.hairStyle == "spiky")
        for (int i = 0; i < 6; ++i) {
            // Six spikes fan out at angles from -1 to 1 radian in steps of 0.4.
            float a = -1.0f + float(i) * 0.4f;
            glm::vec3 base{std::sin(a) * 0.5f * R, 0.75f * R, std::cos(a) * 0.3f * R - 0.1f * R};
            // The tip leans outwards in the direction of its own angle, so the spikes spread apart
            // as they rise.
            glm::vec3 tip = base + glm::vec3(std::sin(a) * 0.25f * R, 0.42f * R, 0.1f * R);
            mb.Cone(tip, 0.01f, base, 0.22f * R, hair, 1.0f, 8);
        }
    return mb.Finish();
}

// The back piece: long hair, a bob, a ponytail, a bun, one twin tail or a nape.
std::shared_ptr<const MeshData> BuildHairBack(const CharacterDesc& d) {
    const float R = d.headRadius;
    glm::vec4 hair = d.hairStyle == "grey" ? glm::vec4(0.72f, 0.72f, 0.74f, 1) : d.hair;
    MeshBuilder mb;
    const std::string& s = d.hairStyle;
    if (s == "long") {
        // One wide flattened capsule falls behind the head, and two narrow strands beside the face
        // cover its edges.
        mb.Capsule({0, -0.1f * R, -0.45f * R}, {0, -1.75f * R, -0.5f * R}, 0.95f * R, 0.8f * R, hair, 0.55f, 16, 0.6f);
        for (float sx : {1.0f, -1.0f})
            mb.Capsule({sx * 0.88f * R, -0.1f * R, 0.05f * R}, {sx * 0.95f * R, -1.45f * R, 0.1f * R}, 0.22f * R, 0.17f * R, hair,
                       0.7f, 10);
    } else if (s == "bob") {
        // Remembers the first vertex, so the reshaping below applies to the bob's ellipsoid alone.
        size_t from = mb.vertexCount();
        mb.Ellipsoid({0, -0.2f * R, -0.1f * R}, {1.16f * R, 0.9f * R, 1.08f * R}, hair, 12, 18);
        mb.Reshape(from, [&](glm::vec3& p, glm::vec3& n) {
            if (p.z > 0.45f * R && p.y > -0.75f * R) p.z = 0.45f * R;  // open at the face
            // Levels the bottom of the bob at -0.72 R, with normals facing down as on the hair
            // cap's cut edge.
            if (p.y < -0.72f * R) {
                p.y = -0.72f * R;
                n = glm::vec3(0, -1, 0);
            }
        });
    } else if (s == "ponytail") {
        // The hair tie comes first, at the back of the head; the tail starts just behind it and
        // narrows from 0.3 R to 0.14 R.
        mb.Ellipsoid({0, 0.35f * R, -0.98f * R}, glm::vec3(0.16f * R), d.extraColour, 6, 8);
        mb.Capsule({0, 0.3f * R, -1.12f * R}, {0, -1.1f * R, -1.3f * R}, 0.3f * R, 0.14f * R, hair, 0.8f, 12);
    } else if (s == "bun") {
        mb.Ellipsoid({0, 0.75f * R, -0.55f * R}, glm::vec3(0.45f * R), hair, 10, 12);
    } else if (s == "twintails") {
        // Only the tail on the +x side. BuildHairExtra makes the other with the same numbers and x
        // negated, so edit both together to keep them symmetrical.
        mb.Ellipsoid({0.92f * R, 0.3f * R, -0.2f * R}, glm::vec3(0.15f * R), d.extraColour, 6, 8);
        mb.Capsule({1.05f * R, 0.2f * R, -0.25f * R}, {1.4f * R, -1.05f * R, -0.35f * R}, 0.3f * R, 0.13f * R, hair, 0.85f, 12);
    } else {
        // Every style without a branch above, such as "spiky", "grey" or an unknown name, gets
        // this short nape, so the piece is never empty.
        mb.Ellipsoid({0, -0.4f * R, -0.55f * R}, {0.82f * R, 0.5f * R, 0.5f * R}, hair, 8, 12);
    }
    return mb.Finish();
}

// The third piece: the other twin tail and any hair accessory or hat.
std::shared_ptr<const MeshData> BuildHairExtra(const CharacterDesc& d) {
    const float R = d.headRadius;
    MeshBuilder mb;
    if (d.hairStyle == "twintails") {
        mb.Ellipsoid({-0.92f * R, 0.3f * R, -0.2f * R}, glm::vec3(0.15f * R), d.extraColour, 6, 8);
        mb.Capsule({-1.05f * R, 0.2f * R, -0.25f * R}, {-1.4f * R, -1.05f * R, -0.35f * R}, 0.3f * R, 0.13f * R, d.hair, 0.85f, 12);
    }
    if (d.Has("bow")) {
        // The knot's centre, high on the +x side of the head; the loops lie 0.17 R to either side
        // of it and tilt in opposite directions.
        glm::vec3 c{0.55f * R, 0.78f * R, 0.35f * R};
        for (float s : {1.0f, -1.0f})
            mb.Ellipsoid(c + glm::vec3(s * 0.17f * R, 0, 0), {0.18f * R, 0.12f * R, 0.07f * R}, d.extraColour, 6, 8,
                         glm::mat3(glm::rotate(glm::mat4(1.0f), s * 0.35f, glm::vec3(0, 0, 1))));
        mb.Ellipsoid(c, glm::vec3(0.07f * R), Shade(d.extraColour, 0.85f), 5, 6);
    }
    if (d.Has("flower")) {
        glm::vec3 c{0.72f * R, 0.55f * R, 0.45f * R};
        // Five petals 72 degrees apart on a ring of 0.1 R. Neighbouring centres are about 0.12 R
        // apart and each petal is 0.16 R across, so they overlap into one flower.
        for (int i = 0; i < 5; ++i) {
            float a = 6.2831853f * float(i) / 5;
            mb.Ellipsoid(c + glm::vec3(std::cos(a) * 0.1f * R, std::sin(a) * 0.1f * R, 0), glm::vec3(0.08f * R), d.extraColour, 5, 6);
        }
        mb.Ellipsoid(c + glm::vec3(0, 0, 0.03f * R), glm::vec3(0.06f * R), glm::vec4(1.0f, 0.88f, 0.35f, 1), 5, 6);
    }
    // A cone from a nearly pointed top at 1.45 R down to a brim 1.75 R in radius, well wider than
    // the hair cap.
    if (d.Has("nonla"))
        mb.Cone({0, 1.45f * R, 0}, 0.01f, {0, 0.5f * R, 0}, 1.75f * R, d.extraColour, 1.0f, 24);
    if (d.Has("cap")) {
        size_t from = mb.vertexCount();
        // At 1.17 R across it is larger than the hair cap's 1.08 R, so the hair does not poke
        // through the sides.
        mb.Ellipsoid({0, 0.22f * R, -0.02f * R}, {1.17f * R, 1.0f * R, 1.17f * R}, d.extraColour, 10, 16);
        mb.Reshape(from, [&](glm::vec3& p, glm::vec3& n) {
            // Flattens the lower part at 0.32 R, the height at which the brim is attached.
            if (p.y < 0.32f * R) {
                p.y = 0.32f * R;
                n = glm::vec3(0, -1, 0);
            }
        });
        mb.Box({0, 0.32f * R, 1.1f * R}, {0.62f * R, 0.03f * R, 0.38f * R}, Shade(d.extraColour, 0.8f));
    }
    if (d.Has("waitresscap"))
        mb.Box({0, 0.98f * R, 0.15f * R}, {0.45f * R, 0.1f * R, 0.08f * R}, d.accent,
               glm::mat3(glm::rotate(glm::mat4(1.0f), -0.3f, glm::vec3(1, 0, 0))));
    if (mb.vertexCount() == 0)  // nothing to wear: a small cowlick so the piece is never empty
        mb.Ellipsoid({0.1f * R, 1.0f * R, 0.1f * R}, {0.1f * R, 0.14f * R, 0.06f * R},
                     d.hairStyle == "grey" ? glm::vec4(0.72f, 0.72f, 0.74f, 1) : d.hair, 5, 6);
    return mb.Finish();
}

// Creates a child object that draws one rigid mesh. The position is relative to the parent, so a
// piece under the head bone moves with it without skinning.
GameObject* MeshObject(World& w, const std::string& name, Transform* parent, glm::vec3 at,
                       std::shared_ptr<const MeshData> mesh) {
    GameObject* o = w.CreateObject(name, parent);
    o->transform().localPosition = at;
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->material.rim = 0.2f;
    return o;
}

}  // namespace

// Assembles a character: bone objects first, then the rigid head and hair pieces under the head
// bone, then the skinned body, and last the animator and shadow. The order matters because the
// later parts take pointers to the bones. The returned parts point at objects created in the
// world, for the caller to dress or animate.
CharacterParts BuildCharacterObjects(World& world, const CharacterDesc& d, const std::string& objectName,
                                     Transform* parent) {
    CharacterParts parts;
    Layout l = MakeLayout(d);
    GameObject* root = world.CreateObject(objectName, parent);
    parts.root = root;
    // Bones: each placed relative to its parent, rest rotations identity.
    std::array<GameObject*, kHumanBoneCount> bones{};
    for (int i = 0; i < kHumanBoneCount; ++i) {
        int p = l.parent[i];
        // The parent bone already exists, since it has a lower index; the root bone goes under the
        // character object.
        Transform* pt = p < 0 ? &root->transform() : &bones[p]->transform();
        bones[i] = world.CreateObject(std::string(BoneName(static_cast<HumanBone>(i))), pt);
        // With no rest rotations, the local position is the plain difference of two layout points:
        // with torsoLength 0.5 the neck is 0.5 - 0.26 = 0.24 above the chest.
        bones[i]->transform().localPosition = l.at[i] - (p < 0 ? glm::vec3(0.0f) : l.at[p]);
    }
    GameObject* headBone = bones[BoneIndex(HB::Head)];
    parts.headBone = headBone;
    // Raises the centre by 0.8 of the radius. The skull reaches 0.95 R down, so its underside dips
    // 0.15 R below the head joint and covers the top of the neck.
    glm::vec3 headCentre{0, d.headRadius * 0.8f, 0};
    // The head object comes first under the head bone; the hair pieces follow.
    parts.head = MeshObject(world, "HeadMesh", &headBone->transform(), headCentre, BuildHeadMesh(d));
    // The hair pieces share the head's centre because their meshes are modelled around that same
    // origin.
    parts.hair = MeshObject(world, "Hair", &headBone->transform(), headCentre, BuildHairCap(d));
    parts.hair1 = MeshObject(world, "Hair1", &headBone->transform(), headCentre, BuildHairBack(d));
    parts.hair2 = MeshObject(world, "Hair2", &headBone->transform(), headCentre, BuildHairExtra(d));

    // Placed under the character's root and not under a bone, as its vertices are in character
    // space and the skinning moves them.
    GameObject* body = world.CreateObject("Body", &root->transform());
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    skin->mesh = BuildBodyMesh(d);
    skin->material.rim = 0.2f;
    for (int i = 0; i < kHumanBoneCount; ++i) {
        // Bones and bind matrices are added in step, in BoneIndex order, because the mesh refers
        // to bones by that index. At rest each bone's place cancels its bind matrix, so the body
        // appears as it was modelled.
        skin->bones.push_back(bones[i]);
        // The mesh is in character space; a bone's bind matrix is the inverse of its place there.
        skin->bindPoses.push_back(glm::translate(glm::mat4(1.0f), -l.at[i]));
    }
    parts.body = body;
    parts.bodyRenderer = skin;

    auto* anim = root->AddComponent<Animator>();
    for (int i = 0; i < kHumanBoneCount; ++i) anim->skeleton.bones[i] = bones[i];
    // Must follow the bone assignment and positioning, so the pose captured as rest is the layout
    // built above.
    anim->skeleton.CaptureRest();
    parts.animator = anim;
    // A soft shadow on the ground under the feet, in the space the character stands in.
    if (parent) root->AddComponent<ContactShadow>()->ground = &parent->gameObject();
    else root->AddComponent<ContactShadow>();
    return parts;
}

}  // namespace kemora
