// A girl's progress card in the level's information panel: her name, stored heart score and
// progress through the story, read from the store when the card is loaded.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/story/StoryConstants.h"
#include "game/story/StoryPlugins.h"

namespace kemora {

class Text;

class GirlInfoCard : public Component, public GirlCard {
public:
    Ref<Text> nameText;
    Ref<Text> scoreText;
    Ref<Text> progressText;
    static constexpr int kLevels = story::kLevelCount;

    void Load() override;
};

}  // namespace kemora
