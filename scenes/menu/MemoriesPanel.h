// The menu's memories: per girl, the endings reached (the others as locked silhouettes), how many
// levels' best answers were found, and a replay of any reached ending or reached level as a
// memory run. A run's end opens the memories again (a level's on its girl's level list).
#pragma once
#include <array>
#include <string>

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
    static constexpr int kLevelTiles = 34;  // story::kLevelCount
    struct Column {
        Ref<Text> name;
        Ref<Text> bestCount;
        std::array<Ref<Button>, kEndings> reached;  // the ending's button, shown once reached
        std::array<Ref<GameObject>, kEndings> locked;  // its silhouette until then
        Ref<GameObject> column;
    };
    std::array<Column, kGirls> columns;
    Ref<MainMenu> menu;
    // The level list of one girl: one tile per level, shown for the levels she has reached.
    Ref<GameObject> levelsPanel;
    Ref<Text> levelsGirl;  // whose levels the list shows
    std::array<Ref<Button>, kLevelTiles> levelTiles;
    int levelsOf = -1;  // the girl the open list belongs to

    void OnEnable() override;  // reads the record afresh each time it opens
    // A reached ending's replay: the memory run starts and the level loads.
    void Replay(int girl, int ending);
    // The list of girl's reached levels, over the memories.
    void OpenLevels(int girl);
    void CloseLevels();
    // A reached level's replay, as a memory run.
    void ReplayLevel(int girl, int level);
    // Escape: the level list first, then the memories. False when neither was open.
    bool CloseTop();
    // The level buttons under each girl's column and the level list over the memories.
    void BuildLevelParts();
    // The tile's title: the level's chapter title when it opens one, else "Level N".
    static std::string LevelTitle(int level);
};

// The "Memories" button on the menu and its panel (hidden until opened).
MemoriesPanel* AddMemoriesPanel(Transform& root, Transform& buttonParent, MainMenu* menu);

}  // namespace kemora
