// The menu girl is built by the character factory on the chosen girl's skeleton. Under the
// head bone one "Head" object holds one group per girl (her face and her hair pieces), so
// GirlSetup's head scale hides the whole head and its per-girl hair objects pick whose it is.
// The other girls' bodies are swapped onto the same skeleton (the girls share proportions
// closely enough for the menu's idle pose).
#include "scenes/menu/MenuGirl.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/CharacterBuilder.h"
#include "game/characters/StoryClips.h"
#include "game/menu/GirlSetup.h"
#include "game/personal/AvatarBillboard.h"
#include "game/personal/GetName.h"
#include "game/progress/KemoraData.h"
#include "scenes/personal/FaceBillboard.h"
#include "scenes/personal/FaceBillboardSpawner.h"

namespace kemora {

namespace {

constexpr const char* kGirlFiles[3] = {"AnNhien", "DiemMy", "TuyetNhi"};
constexpr const char* kHairNames[3] = {"HairDreamy", "HairHumorous", "HairMature"};
constexpr float kModelScale = 1.3f;  // the menu shows her larger than the level camera does

// Follows the card choice, the display switch and the photos the settings panel stores: the
// model is dressed again and the billboard reloaded when any of them changes.
class MenuGirlWatch : public Component {
public:
    Ref<GirlSetup> setup;
    Ref<AvatarBillboard> board;
    Ref<GetName> label;

protected:
    void Update() override {
        wait_ -= Time::unscaledDeltaTime();
        if (wait_ > 0) return;
        wait_ = 0.25f;
        const int girl = GirlSetup::CurrentGirl();
        const int state = girl * 4 + (KemoraData::IsAvatarShow() ? 2 : 0) + (GirlSetup::PhotoShows(girl) ? 1 : 0);
        if (state == state_) return;
        const bool first = state_ < 0;
        state_ = state;
        if (GetName* l = label.get()) l->avatars = static_cast<Avatar>(girl + 1);
        if (first) return;  // the components dress and load themselves when they start
        if (GirlSetup* s = setup.get()) s->StupGirl();
        if (AvatarBillboard* b = board.get()) b->Loads();
        if (GetName* l = label.get()) l->SetNAme();
    }

private:
    float wait_ = 0;
    int state_ = -1;
};

}  // namespace

GirlSetup* AddMenuGirl(World& world) {
    const int chosen = GirlSetup::CurrentGirl();
    CharacterParts main = BuildCharacterObjects(world, LoadCharacterDesc(kGirlFiles[chosen]), "GirlModel", nullptr);
    GameObject* root = main.root.get();
    // On the right of the screen (the menu camera looks along -z, so -x is on its right),
    // turned a little toward the cards.
    root->transform().localPosition = {-2.5f, -1.55f, 0.0f};
    root->transform().localRotation = glm::angleAxis(glm::radians(18.0f), glm::vec3(0, 1, 0));
    root->transform().localScale = glm::vec3(kModelScale);
    main.animator->runtimeAnimatorController = StoryController();

    Transform& headBone = main.headBone->transform();
    GameObject* head = world.CreateObject("Head", &headBone);
    head->transform().SetSiblingIndex(0);  // the head bone's first child, as the billboard expects
    auto* setup = root->AddComponent<GirlSetup>();
    setup->meshBody = main.bodyRenderer;
    setup->head = head;
    Ref<GameObject>* hairs[3] = {&setup->hairDreamy, &setup->hairHumorousPersonality, &setup->hairMature};
    std::shared_ptr<const MeshData>* bodies[3] = {&setup->meshBodyDreamy, &setup->meshBodyhumorousPersonality,
                                                  &setup->meshBodyMature};
    for (int i = 0; i < 3; ++i) {
        CharacterParts parts = i == chosen ? main
                                           : BuildCharacterObjects(world, LoadCharacterDesc(kGirlFiles[i]), "Donor", nullptr);
        GameObject* group = world.CreateObject(kHairNames[i], &head->transform(), i == chosen);
        for (GameObject* piece : {parts.head.get(), parts.hair.get(), parts.hair1.get(), parts.hair2.get()})
            if (piece) piece->transform().SetParent(&group->transform(), false);
        *bodies[i] = parts.bodyRenderer->mesh;
        *hairs[i] = group;
        if (i != chosen) world.Destroy(parts.root.get());
    }

    // Her photo on the head while it shows; without one her own face is there.
    FaceBillboardSpec spec;
    spec.slot = static_cast<Avatar>(chosen + 1);
    spec.girl = true;
    if (main.head) FitToHead(*main.head, spec);
    spec.photoOffset *= kModelScale;
    spec.photoHeight *= kModelScale;
    AvatarBillboard* board = AddFaceBillboard(world, *root, main.headBone.get(), root, spec);
    auto* watch = root->AddComponent<MenuGirlWatch>();
    watch->setup = setup;
    watch->board = board;
    watch->label = board->labelObject() ? board->labelObject()->GetComponent<GetName>() : nullptr;
    return setup;
}

}  // namespace kemora
