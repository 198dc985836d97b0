// The face of a modelled character: sets the head mesh's shape keys from what the character is
// doing. It blinks every few seconds, shapes the mouth after each character the line types
// while the character's line is typing (the girl's or the man's talking flag; open on vowels,
// shut on pauses, still when typing stops), and shows the expression of its animator's state (sad,
// angry, happy) or one set by hand; the eyes glance toward the animator's look-at target.
// Faces change in steps (blink shut or open, the mouth shut, half or wide open, the eyes to one
// side, ahead or to the other), and each face met is kept (a bounded number), so the GPU holds a handful of meshes per
// character instead of receiving a new one every frame. The faces share the head's uvs, colours
// and indices: each holds only the positions and normals its shape keys move.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/ModelFile.h"

namespace kemora {

class Animator;
class MeshRenderer;

enum class FaceMorph { Blink, MouthOpen, Happy, Sad, Surprised, Shy, Angry, LookLeft, LookRight };
inline constexpr int kFaceMorphCount = 9;
// The shape key names a character model's head holds ("Blink", "MouthOpen", "Happy", ...,
// "LookLeft", "LookRight"); a head without some of them shows the rest.
const char* FaceMorphName(FaceMorph m);

// How far a typed character opens the mouth: 1 for open vowels (a, o and their Vietnamese
// forms with any diacritic: ă â á ờ ...), less for e, i, u, y and their forms, a little for
// most consonants, 0 (closed) for the lip consonants m, b, p, for spaces and punctuation.
float MouthOpening(char32_t c);

enum class FaceExpression { Auto, Neutral, Happy, Sad, Surprised, Shy, Angry };
// Parses "neutral", "happy", "sad", "surprised", "shy", "angry"; Auto for anything else.
FaceExpression ParseFaceExpression(const std::string& name);

class CharacterFace : public Component {
public:
    Ref<MeshRenderer> renderer;
    Ref<Animator> animator;
    std::shared_ptr<const ModelPart> part;  // the head at rest with its morph targets
    // Which talking flag moves the mouth: "girl", "man" or "" (never by the flag).
    std::string speaker;
    FaceExpression expression = FaceExpression::Auto;
    bool talking = false;  // moves the mouth without the flag (the character sheet, tests)
    // Shapes the mouth while talking, instead of the speaker's typed line (tests, the sheet).
    char32_t typed = 0;
    bool blinking = true;
    bool eyesShut = false;  // holds the eyes shut (the character sheet's blink)
    // Where the eyes look when the animator has no look-at: -1 (the character's right) to 1
    // (its left). With a look-at the eyes follow it, beyond what the head turns.
    float glance = 0;

    // The weights shown now, one per FaceMorph (0 where the head lacks that shape key).
    const std::array<float, kFaceMorphCount>& weights() const { return shown_; }
    // The expression the face shows now (Auto resolved from the animator's state).
    FaceExpression CurrentExpression() const;
    // Sets the face for the weights at once (the step that Update takes each frame).
    void Show(const std::array<float, kFaceMorphCount>& w);

protected:
    void Awake() override;
    void Update() override;

private:
    void Prepare();
    float Glance() const;  // -1..1, the eyes' side now

    std::array<int, kFaceMorphCount> index_{};  // morph index in part, or -1
    std::array<float, kFaceMorphCount> shown_{};
    std::map<std::uint64_t, std::shared_ptr<const MeshData>> faces_;
    std::shared_ptr<const MeshData> rest_;  // the face with no shape key, whose streams the others share
    double nextBlink_ = 0;
    double blinkUntil_ = 0;
    float talkTime_ = 0;
    float mouth_ = 0;  // the opening eased toward the typed character's
    unsigned seed_ = 1;
    bool ready_ = false;
};

}  // namespace kemora
