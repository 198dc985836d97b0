// One girl card of the main menu: heart score, progress or status line, name and portraits,
// swell on pointing and grow on choice. The level scene's girl-info panel reuses it via Load.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/progress/GirlType.h"

namespace kemora {

class GameObject;
class Image;
class Text;

class GirObject : public Component {
public:
    bool isChoseing = false;
    Ref<GameObject> fx;
    Ref<GameObject> info;
    GirlType girlType = GirlType::dreamy;
    Ref<Text> head;
    Ref<Text> infoLevel;
    Ref<Text> names;
    Ref<Image> AVATAR;
    Ref<Image> AVATARsM;

    // Fills the card from the stored progress, portrait tint included.
    void LoadOnmAin();
    // As LoadOnmAin without the tint; does nothing while the menu scene is active.
    void Load();
    void OnMoseEnter();
    void OnMoseExit();
    // The card's button: has the live menu run the choice on every card.
    void SetGir();
    void OnChoseCheck(GirObject* g);
    // Starts the choose routine for a choice of card g (this card or another).
    void StartChoose(GirObject* g);

    // The progress or status line for level L and hearts H; `recolour` tells whether the
    // label's colour changes and to what.
    struct Status {
        std::string text;
        bool recolour = false;
        glm::vec4 color{1.0f};
    };
    static Status StatusFor(int level, int hearts);

private:
    void Fill(bool tintPortraits);
    Routine Enter();
    Routine EXit();
    Routine OnSetaminGerl(Ref<GirObject> g);
};

}  // namespace kemora
