// A level's smaller choice: the timeline waits at the choice's marker while a low card shows the
// prompt and its options; the pick pays no hearts, stores the option's flags with the girl's
// choices and rebuilds the level so the lines after it follow the pick. Also the one quiet line
// that says a choice will be remembered ("An Nhiên will remember that.").
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class Button;
class GameObject;
class LevelStage;
class Text;
class World;

class SmallChoicePanel : public Component {
public:
    static Ref<SmallChoicePanel> instance;
    Ref<GameObject> card;       // the prompt and the options (hidden between choices)
    Ref<Text> prompt;
    std::vector<Ref<Button>> options;  // as many as the widest choice; unused ones hidden
    static std::function<LevelStage*(int level)> stageAt;  // set by the level scene

    // The marker of level `level` was reached: its director pauses and the card opens.
    void Open(int level);
    bool isOpen() const;
    // True once the options have grown in and take a click.
    bool clickable() const { return isOpen() && shownFor_ >= kOpenDelay; }
    int level() const { return level_; }
    int optionCount() const { return count_; }
    // The player picked option `option` (from 0).
    void Pick(int option);

    static constexpr double kOpenDelay = 0.6;  // seconds before the options take a click

protected:
    void Awake() override;
    void Update() override;

private:
    int level_ = -1;
    int count_ = 0;
    double shownFor_ = 0;
};

// The quiet line low on the screen, under the scene, for a few seconds.
class RememberNotice : public Component {
public:
    static Ref<RememberNotice> instance;
    Ref<GameObject> strip;
    Ref<Text> label;
    // Shows "{her} will remember that." in the current language, with her chosen name.
    static void Show();
    static constexpr double kShown = 4.0;  // seconds, fades included
    bool showing() const { return left_ > 0; }

protected:
    void Awake() override;
    void Update() override;

private:
    double left_ = 0;
};

// Builds both under the level UI's canvas root.
void BuildSmallChoicePanel(World& w, GameObject& root);

}  // namespace kemora
