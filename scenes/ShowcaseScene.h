// The showcase scene (kemora --showcase): every widget kind, a lit 3D object, a sprite, a
// world-space speech bubble, Vietnamese and English text and one button per game sound. A
// newcomer runs it to check the machine can run the game.
#pragma once

namespace kemora {
class World;

constexpr int kShowcaseScene = 9;
extern const char* const kShowcaseSceneName;

void BuildShowcaseScene(World& world);
}  // namespace kemora
