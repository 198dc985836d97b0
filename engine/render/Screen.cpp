// Screen size shared by layout, hit-testing and the renderer.
#include "engine/render/Screen.h"

namespace kemora {
namespace {
int g_width = 1280;
int g_height = 720;
bool g_locked = false;
}  // namespace

bool Screen::landscapeLocked() { return g_locked; }
void Screen::SetLandscapeLocked(bool locked) { g_locked = locked; }
bool Screen::Upright() { return !g_locked && g_height > g_width; }

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetSize(int w, int h) {
    g_width = w > 0 ? w : 1;
    g_height = h > 0 ? h : 1;
}

}  // namespace kemora
