// The level's reading HUD: a backlog button and a skip toggle left of the heart counter, and the
// backlog panel — the lines of the current level and the two before it, with the speaker's
// name and the player's answers; opened by its button, the L key or the wheel turned up when
// a rollback can go back no further (scenes/level/ReaderControls),
// scrolled by the wheel, the arrow and page keys or a drag, closed by Escape, a tap outside the card or its close button. While it is
// open the level's director holds, like a pause.
#pragma once

namespace kemora {

class GameObject;
class World;

// Builds the HUD under the level UI's root (nothing in runs that keep the seed scene); the
// buttons end `hudRight` units left of the top right corner.
void BuildReadingHud(World& w, GameObject& root, float hudRight, float hudTop, float hudSize);

}  // namespace kemora
