// Screen size shared by layout, hit-testing and the renderer.
#include "engine/render/Screen.h"

namespace kemora {
namespace {
int g_width = 1280;
int g_height = 720;
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetSize(int w, int h) {
    g_width = w > 0 ? w : 1;
    g_height = h > 0 ? h : 1;
}

}  // namespace kemora
