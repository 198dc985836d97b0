// The size of the screen the game draws to, in pixels. Headless runs keep 1280 x 720.
#pragma once

namespace kemora {

class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
    // Phone builds lock landscape: the device turns the game, so no layout stands upright.
    static bool landscapeLocked();
    static void SetLandscapeLocked(bool locked);
    // Taller than wide, and not locked: the game's upright layouts and views apply.
    static bool Upright();
};

}  // namespace kemora
