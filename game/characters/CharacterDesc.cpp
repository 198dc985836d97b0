// Reading character descriptions.
#include "game/characters/CharacterDesc.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "game/characters/MeshBuilder.h"

namespace kemora {

bool CharacterDesc::Has(const std::string& extra) const {
    return std::find(extras.begin(), extras.end(), extra) != extras.end();
}

CharacterDesc ParseCharacterDesc(const std::string& text, const std::string& file) {
    CharacterDesc d;
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Warning("CHAR: " + file + " is not a JSON object; using the default look");
        return d;
    }
    auto num = [&](const char* key, float& out) {
        if (j.contains(key) && j[key].is_number()) out = j[key].get<float>();
    };
    auto col = [&](const char* key, glm::vec4& out) {
        if (j.contains(key) && j[key].is_string()) out = HexColour(j[key].get<std::string>(), out);
    };
    auto str = [&](const char* key, std::string& out) {
        if (j.contains(key) && j[key].is_string()) out = j[key].get<std::string>();
    };
    str("name", d.name);
    if (j.contains("female") && j["female"].is_boolean()) d.female = j["female"].get<bool>();
    num("headRadius", d.headRadius);
    num("torsoLength", d.torsoLength);
    num("bodyWidth", d.bodyWidth);
    num("bodyDepth", d.bodyDepth);
    num("belly", d.belly);
    num("armLength", d.armLength);
    num("legLength", d.legLength);
    num("limbRadius", d.limbRadius);
    col("skin", d.skin);
    col("hair", d.hair);
    str("hairStyle", d.hairStyle);
    col("eyes", d.eyes);
    col("cheeks", d.cheeks);
    col("lips", d.lips);
    str("top", d.top);
    col("topColour", d.topColour);
    col("accent", d.accent);
    str("bottom", d.bottom);
    col("bottomColour", d.bottomColour);
    col("shoes", d.shoes);
    col("extraColour", d.extraColour);
    if (j.contains("extras") && j["extras"].is_array())
        for (auto& e : j["extras"])
            if (e.is_string()) d.extras.push_back(e.get<std::string>());
    // Keep proportions in a range the rig can carry.
    d.headRadius = std::clamp(d.headRadius, 0.15f, 0.45f);
    d.torsoLength = std::clamp(d.torsoLength, 0.25f, 0.7f);
    d.bodyWidth = std::clamp(d.bodyWidth, 0.2f, 0.7f);
    d.bodyDepth = std::clamp(d.bodyDepth, 0.12f, 0.5f);
    d.belly = std::clamp(d.belly, 0.0f, 0.25f);
    d.armLength = std::clamp(d.armLength, 0.25f, 0.7f);
    d.legLength = std::clamp(d.legLength, 0.3f, 0.8f);
    d.limbRadius = std::clamp(d.limbRadius, 0.03f, 0.1f);
    return d;
}

CharacterDesc LoadCharacterDesc(const std::string& name) {
    std::string path = ContentDir::File("characters/" + name + ".json");
    std::ifstream in(path);
    if (!in) {
        Log::Warning("CHAR: no description " + path + "; using the default look");
        CharacterDesc d;
        d.name = name;
        return d;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    CharacterDesc d = ParseCharacterDesc(ss.str(), path);
    if (d.name.empty()) d.name = name;
    return d;
}

}  // namespace kemora
