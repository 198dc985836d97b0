// A character's look as the content describes it (content/characters/<name>.json): body
// proportions, skin, hair colour and style, clothes and small extras. Missing fields keep
// the defaults below, so a description can be short.
#pragma once
#include <vector>

#include "engine/core/ContentFile.h"
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kemora {

struct CharacterDesc {
    std::string name;
    bool female = false;
    // Proportions in world units (a character stands about 1.7 units tall).
    float headRadius = 0.30f;
    float torsoLength = 0.44f;
    float bodyWidth = 0.36f;
    float bodyDepth = 0.24f;
    float belly = 0.0f;  // extra girth at the waist (0 slim .. 0.15 round)
    float armLength = 0.44f;
    float legLength = 0.52f;
    float limbRadius = 0.055f;
    glm::vec4 skin{0.96f, 0.80f, 0.68f, 1};
    glm::vec4 hair{0.16f, 0.10f, 0.08f, 1};
    std::string hairStyle = "short";  // short, spiky, long, bob, ponytail, bun, twintails, grey
    glm::vec4 eyes{0.12f, 0.08f, 0.07f, 1};
    glm::vec4 cheeks{0.98f, 0.62f, 0.62f, 1};
    glm::vec4 lips{0.85f, 0.40f, 0.42f, 1};
    std::string top = "shirt";  // shirt, tshirt, dress, blazer, hoodie, tunic
    glm::vec4 topColour{0.55f, 0.75f, 0.95f, 1};
    glm::vec4 accent{1, 1, 1, 1};  // collar, apron, ribbon, hat band
    std::string bottom = "pants";  // pants, skirt, shorts
    glm::vec4 bottomColour{0.2f, 0.24f, 0.36f, 1};
    glm::vec4 shoes{0.95f, 0.95f, 0.95f, 1};
    std::vector<std::string> extras;  // glasses, bow, flower, apron, mustache, cap, nonla, earrings
    glm::vec4 extraColour{0.95f, 0.45f, 0.6f, 1};
    // A modelled look ("models/AnNhien.glb", inside the content folder): when it loads, the
    // character is built from it; otherwise from the proportions above.
    std::string model;

    bool Has(const std::string& extra) const;
};

// Reads content/characters/<name>.json; a missing or broken file logs a warning and gives the
// defaults with the name set.
CharacterDesc LoadCharacterDesc(const std::string& name);
// Parses one description from JSON text (the loader's core; "file" names it in log lines).
CharacterDesc ParseCharacterDesc(const std::string& json, const std::string& file);
// The same, handing every fault (a member of the wrong type or out of range) to `faults`; the
// member keeps its default.
CharacterDesc ReadCharacterDesc(const std::string& json, const std::string& file, std::vector<ContentFault>& faults);

}  // namespace kemora
