// Reading character descriptions.
#include "game/characters/CharacterDesc.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/ContentFile.h"
#include "engine/core/DataDir.h"
#include "engine/core/Log.h"
#include "game/characters/MeshBuilder.h"

namespace kemora {

namespace {
// Accepts 1 to 64 bytes of letters, digits, underscore or hyphen. With no dot or slash allowed, a
// name that passes cannot point outside the characters folder when it is joined into a path.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}
}  // namespace

// Exact, case-sensitive match by linear search.
bool CharacterDesc::Has(const std::string& extra) const {
    return std::find(extras.begin(), extras.end(), extra) != extras.end();
}

// Collects the faults from ReadCharacterDesc and logs one warning for each, so bad members never
// stop a description from being returned.
CharacterDesc ParseCharacterDesc(const std::string& text, const std::string& file) {
    std::vector<ContentFault> faults;
    CharacterDesc d = ReadCharacterDesc(text, file, faults);
    for (const ContentFault& f : faults) Log::Warning("CHAR: " + f.Line() + "; kept the default there");
    return d;
}

CharacterDesc ReadCharacterDesc(const std::string& text, const std::string& file, std::vector<ContentFault>& faults) {
    CharacterDesc d;
    JsonReader r(file, faults);
    std::optional<nlohmann::json> parsed = r.ParseObject(text);
    // Text that does not parse gives the untouched defaults with an empty name. Skipping the
    // clamps below is harmless, as every default already lies inside its range.
    if (!parsed) return d;
    const nlohmann::json& j = *parsed;
    // The bounds here are far wider than the clamps below: a headRadius of 2 is read and later cut
    // to 0.45. When no value comes back, out keeps its default.
    auto num = [&](const char* key, float& out) {
        if (auto v = r.Number(j, key, key, false, -100.0, 100.0)) out = static_cast<float>(*v);
    };
    auto col = [&](const char* key, glm::vec4& out) {
        if (auto v = r.Text(j, key, key)) out = HexColour(*v, out);
    };
    auto str = [&](const char* key, std::string& out) {
        if (auto v = r.Text(j, key, key)) out = *v;
    };
    str("name", d.name);
    if (auto v = r.Bool(j, "female", "female")) d.female = *v;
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
    // Style words are stored as written, with no check against the known ones.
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
    str("model", d.model);
    if (const auto* extras = r.Array(j, "extras", "extras"))
        for (auto& e : *extras) {
            // A bad entry is reported and skipped while the others stay, in file order and with
            // duplicates kept.
            if (e.is_string()) d.extras.push_back(e.get<std::string>());
            else r.Fault("extras", "every extra must be a text");
        }
    // Keep proportions in a range the rig can carry.
    d.headRadius = std::clamp(d.headRadius, 0.15f, 0.45f);
    // Clamping reports no fault: a torsoLength of 0.9 silently becomes 0.7.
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
    std::string text, why;
    // The name check comes first, so a refused name never reaches the file read; why then stays
    // empty and the warning gives no reason.
    if (!IsPlainName(name) || !ReadContentFile(ContentDir::Path(), "characters/" + name + ".json", text, why)) {
        Log::Warning("CHAR: no description " + path + (why.empty() ? "" : " (" + why + ")") + "; using the default look");
        CharacterDesc d;
        d.name = name;
        return d;
    }
    CharacterDesc d = ParseCharacterDesc(text, path);
    // A name in the file wins over the requested one. This also names the defaults returned for
    // broken JSON.
    if (d.name.empty()) d.name = name;
    return d;
}

}  // namespace kemora
