// Dresses the 3D girl model for the chosen girl: her body mesh and hair, with the head scaled
// away and no hair shown while her avatar photo floats over the head (display on and a photo
// stored for her); otherwise she wears her own head and hair.
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class GameObject;
class SkinnedMeshRenderer;
struct MeshData;

class GirlSetup : public Component {
public:
    Ref<SkinnedMeshRenderer> meshBody;
    std::shared_ptr<const MeshData> meshBodyDreamy;
    std::shared_ptr<const MeshData> meshBodyhumorousPersonality;
    std::shared_ptr<const MeshData> meshBodyMature;
    Ref<GameObject> hairDreamy;
    Ref<GameObject> hairHumorousPersonality;
    Ref<GameObject> hairMature;
    Ref<GameObject> head;
    Ref<GameObject> hair;
    Ref<GameObject> hair1;
    Ref<GameObject> hair2;

    // Dresses the model again from the current girl and avatar switch.
    void StupGirl();
    // The girl to dress: the level's, else the stored choice (0 dreamy, 1 humorous, 2 mature).
    static int CurrentGirl();
    // Whether that girl's photo replaces her head: avatar display on and her photo file stored.
    static bool PhotoShows(int girl);

protected:
    void Start() override;

private:
    void SetExtraHair(bool on);
};

}  // namespace kemora
