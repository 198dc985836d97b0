// Sampling a keyed clip: per bone, the two keys around t that name the bone, eased with a
// smoothstep; bones a clip never names stay at rest.
#include "engine/animation/AnimationClip.h"

#include <cmath>

namespace kemora {

namespace {
glm::quat FromEuler(const glm::vec3& deg) { return glm::quat(glm::radians(deg)); }
}  // namespace

void AnimationClip::Sample(float t, Pose& out) const {
    out = Pose();
    float len = length > 0 ? length : 1.0f;
    float lt = loop ? std::fmod(std::max(t, 0.0f), len) : std::clamp(t, 0.0f, len);
    if (!keys.empty()) {
        // Bracketing keys (a looping clip wraps from its last key to its first).
        size_t next = 0;
        while (next < keys.size() && keys[next].time <= lt) ++next;
        const ClipKey* a;
        const ClipKey* b;
        float span, into;
        if (next == 0) {
            a = loop ? &keys.back() : &keys.front();
            b = &keys.front();
            span = loop ? keys.front().time + len - keys.back().time : 0;
            into = loop ? lt + len - keys.back().time : 0;
        } else if (next == keys.size()) {
            a = &keys.back();
            b = loop ? &keys.front() : &keys.back();
            span = loop ? keys.front().time + len - keys.back().time : 0;
            into = lt - keys.back().time;
        } else {
            a = &keys[next - 1];
            b = &keys[next];
            span = b->time - a->time;
            into = lt - a->time;
        }
        float u = span > 1e-5f ? std::clamp(into / span, 0.0f, 1.0f) : 0.0f;
        u = u * u * (3 - 2 * u);
        // Start from a, then move the bones b names toward b.
        std::array<glm::vec3, kHumanBoneCount> ea{}, eb{};
        std::array<bool, kHumanBoneCount> has{};
        for (auto& [bone, e] : a->rotations) {
            ea[BoneIndex(bone)] = e;
            has[BoneIndex(bone)] = true;
        }
        eb = ea;
        for (auto& [bone, e] : b->rotations) {
            eb[BoneIndex(bone)] = e;
            has[BoneIndex(bone)] = true;
        }
        for (int i = 0; i < kHumanBoneCount; ++i)
            if (has[i]) out.rotation[i] = FromEuler(glm::mix(ea[i], eb[i], u));
        out.hipsOffset = glm::mix(a->hips, b->hips, u);
    }
    if (procedural) procedural(lt, out);
}

}  // namespace kemora
