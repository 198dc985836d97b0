// The 3D girl standing beside the cards: the chosen girl's character with every girl's body
// mesh and her own face and hair per girl, dressed by GirlSetup, and her photo billboard.
#pragma once

namespace kemora {
class World;
class GirlSetup;
GirlSetup* AddMenuGirl(World& world);
}  // namespace kemora
