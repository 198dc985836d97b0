// The 3D girl standing beside the cards: a body per girl, her hair objects and a head, dressed
// by GirlSetup.
#pragma once

namespace kemora {
class World;
class GirlSetup;
GirlSetup* AddMenuGirl(World& world);
}  // namespace kemora
