// The menu scene's own content: camera and background, the girl cards, Play and replay, the
// finish panel, the loading screen, the 3D girl and the MainMenu controller wired to them.
#pragma once

namespace kemora {
class World;
class MainMenu;
MainMenu* AddMenuContent(World& world);
}  // namespace kemora
