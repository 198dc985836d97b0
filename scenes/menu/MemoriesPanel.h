// The menu's memories: per girl, the endings reached (the others as locked silhouettes), how many
// levels' best answers were found, and a replay of any reached ending as a memory run.
#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Button;
class GameObject;
class MainMenu;
class Text;
class Transform;

class MemoriesPanel : public Component {
public:
    static constexpr int kGirls = 3;
    static constexpr int kEndings = 4;
    struct Column {
        Ref<Text> name;
        Ref<Text> bestCount;
        std::array<Ref<Button>, kEndings> reached;  // the ending's button, shown once reached
        std::array<Ref<GameObject>, kEndings> locked;  // its silhouette until then
    };
    std::array<Column, kGirls> columns;
    Ref<MainMenu> menu;

    void OnEnable() override;  // reads the record afresh each time it opens
    // A reached ending's replay: the memory run starts and the level loads.
    void Replay(int girl, int ending);
};

// The "Memories" button on the menu and its panel (hidden until opened).
MemoriesPanel* AddMemoriesPanel(Transform& root, Transform& buttonParent, MainMenu* menu);

}  // namespace kemora
