// What the story spine needs from parts built elsewhere, as small interfaces their components
// implement: a character's pose handle (Player), the player's IK controller (PlayerIk), the
// mini-game hand-over (MiniGameManager) and a girl's progress card (GirObject). The story
// finds them on objects with GetComponent<Interface>().
#pragma once
#include <string>

#include "engine/core/Ref.h"

namespace kemora {

class Animator;
class GameObject;

// Player: plays the pose held while the timeline is stopped, and can drop its controller.
class CharacterPose {
public:
    virtual ~CharacterPose() = default;
    virtual void PlayAminOnStopTimeTine(const std::string& aminName) = 0;
    virtual void SetANIMATOR(bool isOn) = 0;
};

// PlayerIk: the three aiming goals and the animation controller it works on.
class PlayerIkControl {
public:
    virtual ~PlayerIkControl() = default;
    virtual void SetHeadIK(bool enable, GameObject* target) = 0;
    virtual void SetRightHandIK(bool enable, GameObject* target) = 0;
    virtual void SetLeftHandIK(bool enable, GameObject* target) = 0;
    virtual Animator* ikAnimator() = 0;
};

// MiniGameManager: the runner the story hands over to at a fall point.
class MiniGameHandOver {
public:
    virtual ~MiniGameHandOver() = default;
    virtual void ShowMiniGame() = 0;
    virtual GameObject* gameOPanel() = 0;
};

// GirObject: fills a progress card with the girl's stored score, progress and name.
class GirlCard {
public:
    virtual ~GirlCard() = default;
    virtual void Load() = 0;
};

}  // namespace kemora
