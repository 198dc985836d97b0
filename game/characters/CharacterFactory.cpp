// Character assembly: description, objects, controller and story handles.
#include "game/characters/CharacterFactory.h"

#include <array>
#include <filesystem>
#include <optional>

#include "engine/animation/Animator.h"
#include "engine/core/DataDir.h"
#include "engine/core/World.h"
#include "engine/core/Log.h"
#include "game/characters/CharacterBuilder.h"
#include "game/characters/Locomotion.h"
#include "game/characters/ModelCharacter.h"
#include "game/characters/StoryClips.h"
#include "game/story/Player.h"
#include "game/story/PlayerIk.h"

namespace kemora {

// Assembles a story character from an actor name. The actor and the chosen girl select a
// description file; the description becomes a bone tree, meshes and an Animator, and then the
// story controller, PlayerIk and Player are attached and given references to those parts. The file
// name and the object name travel separately, so actor "girl" with GirlType::mature loads
// TuyetNhi, yet its root is called "girl".
std::string CharacterFileFor(const std::string& actor, GirlType girl) {
    if (actor == "girl") {
        switch (girl) {
            case GirlType::humorousPersonality: return "DiemMy";
            case GirlType::mature: return "TuyetNhi";
            case GirlType::dreamy: break;
        }
        return "AnNhien";
    }
    return actor;
}

const std::vector<std::string>& AllCharacterFiles() {
    static const std::vector<std::string> files = {"man",       "AnNhien",    "DiemMy",    "TuyetNhi",
                                                   "AlonMan",   "CoupleGirl", "CoupleMan", "FatWoman",
                                                   "Waitress",  "MaMa",       "PaPa"};
    return files;
}

GameObject* BuildCharacter(World& world, const std::string& actor, GirlType girl, Transform* parent) {
    return BuildCharacterFromFile(world, CharacterFileFor(actor, girl), actor, parent);
}

GameObject* BuildCharacterFromFile(World& world, const std::string& file, const std::string& objectName,
                                   Transform* parent) {
    CharacterDesc d = LoadCharacterDesc(file);
    std::shared_ptr<const ModelFile> model;
    if (!d.model.empty()) {
        CharacterModelLoad load = LoadCharacterModel(ContentDir::Path(), d.model);
        if (load.model) model = std::move(load.model);
        else Log::Warning("CHAR: " + file + ": model " + load.error + "; built from its proportions instead");
    }
    CharacterParts parts = model ? BuildModelCharacterObjects(world, *model, objectName, parent)
                                 : BuildCharacterObjects(world, d, objectName, parent);
    GameObject* root = parts.root.get();
    Animator* anim = parts.animator.get();
    anim->runtimeAnimatorController = StoryController();

    auto* ik = root->AddComponent<PlayerIk>();
    ik->animator = anim;
    root->AddComponent<Locomotion>()->animator = anim;
    auto* player = root->AddComponent<Player>();
    player->amin = anim;
    player->playerIk = ik;
    player->meshBody = parts.bodyRenderer;
    player->head = parts.head;
    player->hair = parts.hair;
    player->hair1 = parts.hair1;
    player->hair2 = parts.hair2;
    // The alternative (wedding) look, when the content has one.
    std::string alt = ContentDir::File("characters/" + file + "_wedding.json");
    if (std::filesystem::exists(alt)) {
        CharacterDesc w = LoadCharacterDesc(file + "_wedding");
        // A modelled character wears a modelled alternative when it fits the same joints, else
        // one built from the alternative's proportions when those put the joints in the same
        // places; a body bound to other joints would be torn apart, so then it keeps its own.
        // The body is made (and a modelled one read and checked) the first time it is worn, so
        // a story that never reaches the wedding never reads it.
        std::optional<std::array<glm::vec3, kHumanBoneCount>> ownJoints;
        if (model) ownJoints = ModelJoints(*model);
        const bool proportionsFit = !ownJoints || SameJoints(ProceduralJoints(w), *ownJoints);
        const std::string ownModel = d.model;
        auto fromProportions = [w, file, ownModel, proportionsFit]() -> std::shared_ptr<const MeshData> {
            if (proportionsFit) return BuildBodyMesh(w);
            Log::Warning("CHAR: " + file + "_wedding: its proportions do not fit " + ownModel +
                         "'s joints; the wedding keeps the model's own body");
            return nullptr;
        };
        if (ownJoints && !w.model.empty()) {
            const std::string root = ContentDir::Path(), path = w.model;
            const auto joints = *ownJoints;
            player->makeBodyDreamy = [root, path, file, ownModel, joints, fromProportions]() -> std::shared_ptr<const MeshData> {
                CharacterModelLoad alt = LoadCharacterModel(root, path);
                if (!alt.model)
                    Log::Warning("CHAR: " + file + "_wedding: model " + alt.error + "; built from its proportions instead");
                else if (!SameJoints(ModelJoints(*alt.model), joints))
                    Log::Warning("CHAR: " + file + "_wedding: model " + path + " does not fit " + ownModel +
                                 "'s joints; built from its proportions instead");
                else
                    return ModelBodyMesh(*alt.model);
                return fromProportions();
            };
        } else if (!proportionsFit) {
            fromProportions();  // says now that the wedding keeps the own body
        } else {
            player->makeBodyDreamy = fromProportions;
        }
    }
    return root;
}

}  // namespace kemora
