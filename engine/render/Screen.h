// The size of the screen the game draws to, in pixels. Headless runs keep 1280 x 720.
#pragma once

namespace kemora {

class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
};

}  // namespace kemora
