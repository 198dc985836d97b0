// The modelled face: blink, talk and expression as stepped shape key weights.
#include "game/characters/CharacterFace.h"

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "game/story/GameManager.h"

namespace kemora {

namespace {

constexpr double kBlinkSeconds = 0.13;
constexpr float kTalkRate = 9.0f;  // mouth openings a second, about a syllable's pace

bool Contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// A key for a set of weights: each in tenths, so faces that differ only by rounding share a mesh.
int FaceKey(const std::array<float, kFaceMorphCount>& w) {
    int key = 0;
    for (float v : w) key = key * 11 + static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 10.0f));
    return key;
}

}  // namespace

const char* FaceMorphName(FaceMorph m) {
    switch (m) {
        case FaceMorph::Blink: return "Blink";
        case FaceMorph::MouthOpen: return "MouthOpen";
        case FaceMorph::Happy: return "Happy";
        case FaceMorph::Sad: return "Sad";
        case FaceMorph::Surprised: return "Surprised";
        case FaceMorph::Shy: return "Shy";
        case FaceMorph::Angry: return "Angry";
    }
    return "?";
}

FaceExpression ParseFaceExpression(const std::string& name) {
    static const std::pair<const char*, FaceExpression> names[] = {
        {"neutral", FaceExpression::Neutral}, {"happy", FaceExpression::Happy}, {"sad", FaceExpression::Sad},
        {"surprised", FaceExpression::Surprised}, {"shy", FaceExpression::Shy}, {"angry", FaceExpression::Angry}};
    for (auto& [n, e] : names)
        if (name == n) return e;
    return FaceExpression::Auto;
}

FaceExpression CharacterFace::CurrentExpression() const {
    if (expression != FaceExpression::Auto) return expression;
    const Animator* a = animator.get();
    if (!a) return FaceExpression::Neutral;
    const std::string& s = a->currentState();
    if (Contains(s, "Sad") || Contains(s, "sad")) return FaceExpression::Sad;
    if (s == "TucGian") return FaceExpression::Angry;
    if (s == "laugh" || s == "celebrate") return FaceExpression::Happy;
    if (s == "fall") return FaceExpression::Surprised;
    return FaceExpression::Neutral;
}

void CharacterFace::Awake() { Prepare(); }

void CharacterFace::Prepare() {
    index_.fill(-1);
    if (part)
        for (int m = 0; m < kFaceMorphCount; ++m)
            for (size_t i = 0; i < part->morphs.size(); ++i)
                if (part->morphs[i].name == FaceMorphName(static_cast<FaceMorph>(m))) index_[m] = static_cast<int>(i);
    // Characters on one stage should not blink together.
    seed_ = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) >> 4) | 1u;
    nextBlink_ = Time::time() + 1.0 + (seed_ % 100) / 40.0;
    ready_ = part != nullptr;
}

void CharacterFace::Show(const std::array<float, kFaceMorphCount>& w) {
    if (!ready_ && part) Prepare();
    MeshRenderer* r = renderer.get();
    if (!ready_ || !r) return;
    std::array<float, kFaceMorphCount> q{};
    for (int m = 0; m < kFaceMorphCount; ++m) q[m] = index_[m] < 0 ? 0.0f : std::round(std::clamp(w[m], 0.0f, 1.0f) * 10) / 10;
    int key = FaceKey(q);
    auto it = faces_.find(key);
    if (it == faces_.end()) {
        std::vector<float> weights(part->morphs.size(), 0.0f);
        for (int m = 0; m < kFaceMorphCount; ++m)
            if (index_[m] >= 0) weights[static_cast<size_t>(index_[m])] = q[m];
        auto mesh = std::make_shared<MeshData>();
        ApplyMorphs(*part, weights, *mesh);
        it = faces_.emplace(key, std::move(mesh)).first;
    }
    shown_ = q;
    r->mesh = it->second;
}

void CharacterFace::Update() {
    if (!ready_ && part) Prepare();
    if (!ready_) return;
    double now = Time::time();
    // Blink: shut for a moment every 2.5 to 5.5 seconds.
    if (blinking && now >= nextBlink_) {
        blinkUntil_ = now + kBlinkSeconds;
        seed_ = seed_ * 1103515245u + 12345u;
        nextBlink_ = now + 2.5 + ((seed_ >> 8) % 300) / 100.0;
    }
    bool shut = eyesShut || (blinking && now < blinkUntil_);
    // Talk while the speaker's line types: the mouth opens and closes at a syllable's pace.
    bool talk = talking;
    if (!speaker.empty())
        if (GameManager* gm = GameManager::instance.get())
            talk = talk || (speaker == "girl" ? gm->girlIsTalking : speaker == "man" && gm->manIsTalking);
    float mouth = 0.0f;
    if (talk) {
        talkTime_ += Time::deltaTime();
        float s = std::sin(talkTime_ * kTalkRate * 3.14159265f);
        mouth = s > 0.3f ? 1.0f : s > -0.3f ? 0.5f : 0.0f;
    } else {
        talkTime_ = 0;
    }
    std::array<float, kFaceMorphCount> w{};
    w[static_cast<int>(FaceMorph::Blink)] = shut ? 1.0f : 0.0f;
    w[static_cast<int>(FaceMorph::MouthOpen)] = mouth;
    switch (CurrentExpression()) {
        case FaceExpression::Happy: w[static_cast<int>(FaceMorph::Happy)] = 1; break;
        case FaceExpression::Sad: w[static_cast<int>(FaceMorph::Sad)] = 1; break;
        case FaceExpression::Surprised: w[static_cast<int>(FaceMorph::Surprised)] = 1; break;
        case FaceExpression::Shy: w[static_cast<int>(FaceMorph::Shy)] = 1; break;
        case FaceExpression::Angry: w[static_cast<int>(FaceMorph::Angry)] = 1; break;
        case FaceExpression::Auto:
        case FaceExpression::Neutral: break;
    }
    if (w != shown_ || !renderer.get() || !renderer->mesh) Show(w);
}

}  // namespace kemora
