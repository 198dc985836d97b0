// The runner's scenery follows the level it interrupts: the sky, the far hills or sea, the field,
// the path it runs on and the pieces scrolling behind (houses, palms, pines and tents, lantern
// houses and blossom, lit towers) are made from the level's place (content/places/<place>.json:
// its sky, ground, bands, pieces and time of day). The story stage's own light (its time's key
// and ambient, StageLightFor) stays on while the run shows, so a night run is lit as night.
//
//   RunnerLook look = RunnerLookFor(LoadStageSet("beach"));   // the default pink town for none
//   backdrop->places = {"bus_stop", "cafe", ...};             // by level index
//   // the runner's root shown: the backdrop builds the current level's look once
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/characters/StageSets.h"

namespace kemora {

class MeshRenderer;
struct MeshData;

struct RunnerLook {
    enum class Theme { Town, Beach, Camp, Highland, Festive, City };
    Theme theme = Theme::Town;
    std::string time = "day";
    // The sky as colour stops from the pavement's top up (heights in the run's units).
    std::vector<std::pair<float, glm::vec4>> sky;
    glm::vec4 hills[3];
    glm::vec4 field, verge;
    glm::vec4 path, pathEdge, earth, joints;
    std::vector<glm::vec4> walls;  // the pieces' main colours, cycled
    glm::vec4 roof, window, trunk, leaves;
    glm::vec4 sea;                 // the beach's sea, in place of the hills
    bool litWindows = false;       // night and rain: windows glow
    bool stars = false, rain = false, sun = false;
};

// The look of a place; the pink town of the first runs for none (a place without a file).
RunnerLook RunnerLookFor(const std::optional<StageSet>& set);

// The meshes of a look (all in the track's space: the pavement's top at y = 0).
struct RunnerHill {
    float x, height;
};
std::vector<RunnerHill> RunnerHills(const RunnerLook& look);
std::shared_ptr<const MeshData> RunnerSkyMesh(const RunnerLook& look);
std::shared_ptr<const MeshData> RunnerHillsMesh(const RunnerLook& look);
std::shared_ptr<const MeshData> RunnerPathMesh(const RunnerLook& look);
std::shared_ptr<const MeshData> RunnerEarthMesh(const RunnerLook& look);
// One of the nine pieces scrolling behind: its body (lit by the scene) and what glows in it
// whatever the light (lit windows, lamps, lanterns; nullptr when nothing does).
std::pair<std::shared_ptr<const MeshData>, std::shared_ptr<const MeshData>> RunnerPieceMeshes(const RunnerLook& look,
                                                                                              int index);
// Stars and moon, a low sun, or rain streaks, in front of the sky (empty for a plain day).
std::shared_ptr<const MeshData> RunnerSkyExtrasMesh(const RunnerLook& look);

class RunnerBackdrop : public Component {
public:
    // The place of each level, by level index (empty: the pink town).
    std::vector<std::string> places;
    Ref<MeshRenderer> sky, extras, hills, path, earth;
    std::vector<Ref<MeshRenderer>> pieces, glows;  // by piece

    // Builds the look of a place now (whatever level plays).
    void Apply(const std::string& place);
    const std::string& shownPlace() const { return shown_; }

protected:
    void OnEnable() override;

private:
    std::string shown_ = "\n";  // none yet
};

}  // namespace kemora
