// The story's animation clips on the humanoid rig and the controllers that hold them: the
// story controller (every state the levels name, default "idie") and the runner controller
// of the mini-game (the same clips with transitions on "isPlay", "IsJump" and "isDie").
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"

namespace kemora {

// State names of the story controller, in a fixed order.
const std::vector<std::string>& StoryStateNames();
// One clip by state name (null for a name outside the list).
std::shared_ptr<const AnimationClip> StoryClip(const std::string& state);
// Shared assets; each call returns the same controller.
std::shared_ptr<AnimatorController> StoryController();
std::shared_ptr<AnimatorController> RunnerController();

}  // namespace kemora
