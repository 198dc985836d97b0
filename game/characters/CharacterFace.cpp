// The modelled face: blink, talk and expression as stepped shape key weights.
#include "game/characters/CharacterFace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/animation/Animator.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "game/story/GameManager.h"

namespace kemora {

namespace {

constexpr double kBlinkSeconds = 0.13;
constexpr float kTalkRate = 9.0f;  // mouth openings a second, about a syllable's pace
constexpr float kMouthRate = 18.0f;  // openings a second the mouth can move through

// The base vowel of a Latin letter with diacritics, 0 for anything else.
char BaseVowel(char32_t c) {
    if (c < 0x80) {
        char l = static_cast<char>(c | 0x20);
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? (std::strchr("aeiouy", l) ? l : 0) : 0;
    }
    // Latin-1 and Latin Extended-A vowels, by range: À-Å à-å a, È-Ë è-ë e, Ì-Ï ì-ï i, Ò-Ö Ø ò-ö ø o,
    // Ù-Ü ù-ü u, Ý ý ÿ y, Ā-ą a, Ē-ě e, Ĩ-ı i, Ō-ő o, Ũ-ų u, Ŷ-Ÿ y, Ơ ơ o, Ư ư u.
    static const struct {
        char32_t lo, hi;
        char v;
    } ranges[] = {{0xC0, 0xC6, 'a'},   {0xE0, 0xE6, 'a'},   {0xC8, 0xCB, 'e'},   {0xE8, 0xEB, 'e'},   {0xCC, 0xCF, 'i'},
                  {0xEC, 0xEF, 'i'},   {0xD2, 0xD6, 'o'},   {0xD8, 0xD8, 'o'},   {0xF2, 0xF6, 'o'},   {0xF8, 0xF8, 'o'},
                  {0xD9, 0xDC, 'u'},   {0xF9, 0xFC, 'u'},   {0xDD, 0xDD, 'y'},   {0xFD, 0xFD, 'y'},   {0xFF, 0xFF, 'y'},
                  {0x100, 0x105, 'a'}, {0x112, 0x11B, 'e'}, {0x128, 0x131, 'i'}, {0x14C, 0x151, 'o'}, {0x168, 0x173, 'u'},
                  {0x176, 0x178, 'y'}, {0x1A0, 0x1A1, 'o'}, {0x1AF, 0x1B0, 'u'}};
    for (auto& r : ranges)
        if (c >= r.lo && c <= r.hi) return r.v;
    // The Vietnamese block U+1EA0..U+1EF9 holds only vowels with tone marks, in pairs
    // (capital, small) grouped by base: ạ..ặ a, ẹ..ệ e, ỉ ị i, ọ..ợ o, ụ..ự u, ỳ..ỹ y.
    if (c >= 0x1EA0 && c <= 0x1EB7) return 'a';
    if (c >= 0x1EB8 && c <= 0x1EC7) return 'e';
    if (c >= 0x1EC8 && c <= 0x1ECB) return 'i';
    if (c >= 0x1ECC && c <= 0x1EE3) return 'o';
    if (c >= 0x1EE4 && c <= 0x1EF1) return 'u';
    if (c >= 0x1EF2 && c <= 0x1EF9) return 'y';
    return 0;
}

bool Contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

constexpr float kGlanceDegrees = 30.0f;  // the eyes' full glance
constexpr size_t kKeptFaces = 24;        // faces kept per character before they are made afresh

// A key for a set of weights: each in tenths, so faces that differ only by rounding share a mesh.
std::uint64_t FaceKey(const std::array<float, kFaceMorphCount>& w) {
    std::uint64_t key = 0;
    for (float v : w) key = key * 11 + static_cast<std::uint64_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 10.0f));
    return key;
}

// Weights shown in halves (shut, half, whole): the faces a character shows stay few.
float Half(float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 2.0f) / 2.0f; }

}  // namespace

float MouthOpening(char32_t c) {
    switch (BaseVowel(c)) {
        case 'a':
        case 'o': return 1.0f;
        case 'e': return 0.7f;
        case 'i':
        case 'u':
        case 'y': return 0.5f;
        default: break;
    }
    if (c == 'm' || c == 'M' || c == 'b' || c == 'B' || c == 'p' || c == 'P') return 0.0f;
    // Other letters (đ, consonants of any script) part the lips a little; digits are read as words.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == 0x110 || c == 0x111) return 0.2f;
    // Beyond ASCII: letters from U+00C0 on, but not the punctuation blocks (… “ ” — 、 。) nor U+FFFD.
    if (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x206F) && !(c >= 0x3000 && c <= 0x303F) &&
        c != 0xFFFD)
        return 0.2f;
    return 0.0f;
}

const char* FaceMorphName(FaceMorph m) {
    switch (m) {
        case FaceMorph::Blink: return "Blink";
        case FaceMorph::MouthOpen: return "MouthOpen";
        case FaceMorph::Happy: return "Happy";
        case FaceMorph::Sad: return "Sad";
        case FaceMorph::Surprised: return "Surprised";
        case FaceMorph::Shy: return "Shy";
        case FaceMorph::Angry: return "Angry";
        case FaceMorph::LookLeft: return "LookLeft";
        case FaceMorph::LookRight: return "LookRight";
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
    if (s == "TucGian" || Contains(s, "angry")) return FaceExpression::Angry;
    if (Contains(s, "shy") || s == "kneel") return FaceExpression::Shy;
    if (Contains(s, "laugh") || s == "celebrate" || s == "hug" || Contains(s, "happy")) return FaceExpression::Happy;
    if (s == "fall") return FaceExpression::Surprised;
    return FaceExpression::Neutral;
}

void CharacterFace::Awake() { Prepare(); }

float CharacterFace::Glance() const {
    const Animator* a = animator.get();
    const MeshRenderer* r = renderer.get();
    if (!a || !r || a->lookAtWeight() <= 0) return std::clamp(glance, -1.0f, 1.0f);
    // The target's side in the head's own frame (+x is the character's left).
    const Transform& head = r->transform();
    const glm::vec3 d = glm::inverse(head.rotation()) * (a->lookAtPosition() - head.position());
    if (d.x * d.x + d.z * d.z < 1e-8f) return 0.0f;
    const float degrees = glm::degrees(std::atan2(d.x, d.z));
    return std::clamp(degrees / kGlanceDegrees, -1.0f, 1.0f) * std::min(1.0f, a->lookAtWeight() * 1.5f);
}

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
    // The head is built showing the part at rest: that mesh is the rest face the others share.
    if (const MeshRenderer* r = renderer.get(); ready_ && !rest_ && r && r->mesh && !r->mesh->sharedFrom &&
                                                r->mesh->positions.size() == part->mesh.positions.size() &&
                                                r->mesh->positions == part->mesh.positions)
        rest_ = r->mesh;
}

void CharacterFace::Show(const std::array<float, kFaceMorphCount>& w) {
    if (!ready_ && part) Prepare();
    MeshRenderer* r = renderer.get();
    if (!ready_ || !r) return;
    std::array<float, kFaceMorphCount> q{};
    for (int m = 0; m < kFaceMorphCount; ++m) q[m] = index_[m] < 0 ? 0.0f : std::round(std::clamp(w[m], 0.0f, 1.0f) * 10) / 10;
    const std::uint64_t key = FaceKey(q);
    auto it = faces_.find(key);
    if (it == faces_.end()) {
        if (faces_.size() >= kKeptFaces) faces_.clear();  // the shown one is held by the renderer
        std::vector<float> weights(part->morphs.size(), 0.0f);
        for (int m = 0; m < kFaceMorphCount; ++m)
            if (index_[m] >= 0) weights[static_cast<size_t>(index_[m])] = q[m];
        // The head at rest holds the streams no shape key moves (uvs, colours, indices); every
        // other face carries its own positions and normals only and shares the rest with it.
        if (!rest_) {
            auto rest = std::make_shared<MeshData>();
            ApplyMorphs(*part, std::vector<float>(part->morphs.size(), 0.0f), *rest);
            rest_ = std::move(rest);
        }
        std::shared_ptr<const MeshData> face = rest_;
        if (key != FaceKey({})) {
            auto mesh = std::make_shared<MeshData>();
            ApplyMorphPositions(*part, weights, *mesh);
            mesh->sharedFrom = rest_;
            face = std::move(mesh);
        }
        it = faces_.emplace(key, std::move(face)).first;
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
    // Talk while the speaker's line types (or while told to).
    bool talk = talking;
    char32_t said = typed;
    if (!speaker.empty())
        if (GameManager* gm = GameManager::instance.get()) {
            const bool girl = speaker == "girl", man = speaker == "man";
            if ((girl && gm->girlIsTalking) || (man && gm->manIsTalking)) {
                talk = true;
                if (!said) said = girl ? gm->girlTyped : gm->manTyped;
            }
        }
    // While the line types, the mouth eases toward the opening of the character typed last;
    // with nothing typed to follow (the sheet's talking face) it opens at a syllable's pace.
    float target = 0.0f;
    if (talk && said) {
        target = MouthOpening(said);
    } else if (talk) {
        talkTime_ += Time::deltaTime();
        float s = std::sin(talkTime_ * kTalkRate * 3.14159265f);
        target = s > 0.3f ? 1.0f : s > -0.3f ? 0.5f : 0.0f;
    } else {
        talkTime_ = 0;
    }
    const float step = kMouthRate * Time::deltaTime();
    // Typing stopped: the mouth shuts at once.
    mouth_ = !talk ? 0.0f : !said ? target : mouth_ + std::clamp(target - mouth_, -step, step);
    const float mouth = mouth_;
    std::array<float, kFaceMorphCount> w{};
    w[static_cast<int>(FaceMorph::Blink)] = shut ? 1.0f : 0.0f;
    w[static_cast<int>(FaceMorph::MouthOpen)] = Half(mouth);
    const float look = std::round(Glance());  // three glances: right, ahead, left
    w[static_cast<int>(FaceMorph::LookLeft)] = std::max(0.0f, look);
    w[static_cast<int>(FaceMorph::LookRight)] = std::max(0.0f, -look);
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
