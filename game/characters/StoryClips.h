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
// How fast a gait state's planted foot moves back under the hips, at speed 1, for a leg of
// `legLength` (hip joint to ankle): moved at that speed the walker's feet stay put. 0 for a
// state that is no gait.
float GaitStrideSpeed(const std::string& state, float legLength);
// Shared assets; each call returns the same controller.
std::shared_ptr<AnimatorController> StoryController();
std::shared_ptr<AnimatorController> RunnerController();

}  // namespace kemora
