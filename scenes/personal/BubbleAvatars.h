// The avatar templates of the level scene (UImanager.avatarMan, avatarGir, avatarManAlon): a
// small round picture that world-space speech bubbles copy beside themselves, showing the
// character's photo when there is one and the painted default otherwise.
#pragma once

namespace kemora {

class UImanager;
class World;

void AddBubbleAvatarTemplates(World& world, UImanager& ui);

}  // namespace kemora
