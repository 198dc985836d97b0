// Framed camera beats: a shot named by the content ("close" on the speaker, a "two"-shot, an
// "over"-the-shoulder, a "reaction", a "wide" establishing view, the "question" moment) on named
// actors, turned by the level compiler into the orthographic view's centre and size from where
// those actors stand at that timeline time. The view always looks straight along +z, so the
// stage sets (built for that view, with their hidden parts cut away) stay whole in every shot.
#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kemora {

enum class ShotKind { wide, two, close, over, reaction, question };

// The shot's word as written in the level files; ShotNamed reads one back ("establishing" is
// another word for "wide").
const char* ShotName(ShotKind shot);
std::optional<ShotKind> ShotNamed(const std::string& word);
// The words a level file may use, for messages ("wide, establishing, two, ...").
const char* ShotWords();

// The lens limits: a view's half height in metres.
inline constexpr float kMinLens = 0.6f;
inline constexpr float kMaxLens = 12.0f;

struct CameraFraming {
    std::vector<std::string> actors;  // who the shot frames; "over": the subject, then the shoulder
    ShotKind shot = ShotKind::two;
    std::optional<float> lens;        // the view's half height; none: the shot's own
    glm::vec2 offset{0.0f};           // moves the framed view, metres
};

// An actor the shot frames, where it stands at that time (x, z) and whether it sits.
struct FramedActor {
    glm::vec2 at{0.0f};
    bool sitting = false;
};

// The view for a framing: the camera's x, y and its orthographic size. The shots are worked out
// for the narrowest landscape screen (16:9), so a wider phone only shows more to the sides.
struct FramedView {
    glm::vec2 centre{0.0f};
    float size = 3.0f;
};
FramedView FrameShot(const CameraFraming& framing, const std::vector<FramedActor>& actors);

// Height of a framed face over the ground, standing and sitting (metres).
inline constexpr float kFaceStanding = 1.5f;
inline constexpr float kFaceSitting = 1.1f;
// The question moment's faces sit this far up the view (0: the middle, 1: the top edge), above
// the question card, which takes the lower part of the screen.
inline constexpr float kQuestionFaceRise = 0.48f;

}  // namespace kemora
