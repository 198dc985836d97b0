// Stand-ins until the characters are built: an actor's pose handle that drives its Animator,
// and the say-bubble text that shows its localized line whenever the bubble is shown.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "game/story/StoryPlugins.h"

namespace kemora {

struct AnimatorController;

class PlaceholderPose : public Component, public CharacterPose {
public:
    void PlayAminOnStopTimeTine(const std::string& aminName) override;
    void SetANIMATOR(bool isOn) override;
    // The controller every stand-in actor shares: the story's animation states.
    static std::shared_ptr<AnimatorController> SharedController();
};

class LocalizedLine : public Component {
public:
    std::string term;

protected:
    void OnEnable() override;
};

}  // namespace kemora
