// Stage sets: the sky, the ground and the backdrop pieces of a story place, read from
// content/places/<place>.json and built from simple vertex-coloured meshes behind the actors.
#pragma once
#include <optional>
#include <vector>

#include "engine/core/ContentFile.h"
#include "engine/render/SceneLighting.h"
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kemora {

class GameObject;
class Transform;

// One backdrop piece: a kind (building, house, shop, hill, mountain, sea, cloud, stars, rain,
// sun, window, shelf, frame, plant, lanterns, lights, fence, pine, curtain, counter, screen,
// seats, or any prop kind), where its base stands, its size and colours; `repeat` copies it
// `count` times `step` apart along x, cycling through `colours`.
struct StagePiece {
    std::string kind;
    glm::vec3 at{0.0f};
    glm::vec3 scale{1.0f};
    std::vector<glm::vec4> colours;  // at least one
    glm::vec4 accent{1.0f, 0.93f, 0.7f, 1.0f};  // windows, lights, highlights
    int count = 1;
    float step = 0.0f;
};

// A band of ground further back: a step up from the ground in front, seen as a strip.
struct GroundBand {
    float z = 4.0f;
    float top = 0.3f;
    glm::vec4 colour{0.8f, 0.8f, 0.8f, 1.0f};
};

struct StageSet {
    std::string place;
    std::string time = "day";            // one of kStageTimes
    SceneLight light;                    // the time's light, with the place's own "light" on top
    std::vector<glm::vec4> sky;          // bottom (horizon) to top, at least one
    glm::vec4 ground{0.8f, 0.75f, 0.7f, 1.0f};
    std::vector<GroundBand> bands;
    std::vector<StagePiece> pieces;
};

// The times of day a place can have; each lights the actors its own way (StageLightFor).
inline constexpr const char* kStageTimes[] = {"day", "sunrise", "sunset", "night", "rain", "indoor"};
// The light of a time of day (the day's for a time not in kStageTimes).
SceneLight StageLightFor(const std::string& time);

// Reads a place description; none (with a warning) when the file is missing or unreadable.
std::optional<StageSet> LoadStageSet(const std::string& place);
// The same, giving its faults (file and place) instead of logging them; a set with any fault
// is refused. The place must be a plain name (letters, digits, '_', '-'): nothing outside
// content/places/ is ever opened.
std::optional<StageSet> LoadStageSet(const std::string& place, std::vector<ContentFault>& faults, const std::string& root);
std::optional<StageSet> ReadStageSet(const std::string& text, const std::string& place, std::vector<ContentFault>& faults);
// A name that can stand in a content file name as it is.
bool IsPlainContentName(const std::string& name);
// Builds the set as a child "StageSet" of `parent` (all at z >= kStageSetNearZ behind the
// actors, the ground's front under them), lit by the set's light; false when the place has no description.
bool BuildStageSet(Transform& parent, const std::string& place);
GameObject* BuildStageSet(Transform& parent, const StageSet& set);

// The nearest depth a backdrop piece may take: actors stand at z 0 to 0.5, placed props up to
// about 2.5; the camera looks along +z, so larger z is farther.
constexpr float kStageSetNearZ = 3.0f;

}  // namespace kemora
