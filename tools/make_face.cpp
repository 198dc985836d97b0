// Writes a face-like test photo (round face, eyes, smile, hair, coloured background) as PNG or
// JPEG, for trying the avatar pickers: make_face OUT.{png,jpg} [WIDTH HEIGHT [HUE]].
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/services/ImageCodec.h"

// Each pixel is coloured independently: shapes are tested back to front and the last match wins,
// so the order of the tests is the layering. The file extension then picks the encoder.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_face OUT.png|OUT.jpg [WIDTH HEIGHT [HUE 0-5]]\n");
        return 2;
    }
    const std::string out = argv[1];
    // A width without a height is ignored and leaves 512x512. Text that is not a number becomes 0,
    // which the range check refuses.
    const int w = argc > 3 ? std::atoi(argv[2]) : 512;
    const int h = argc > 3 ? std::atoi(argv[3]) : 512;
    const int hue = argc > 4 ? std::atoi(argv[4]) : 0;
    if (w <= 0 || h <= 0 || w > 8000 || h > 8000) {
        std::fprintf(stderr, "make_face: size out of range\n");
        return 2;
    }
    static const unsigned char bgs[6][3] = {{120, 180, 230}, {240, 150, 170}, {140, 210, 140},
                                            {250, 210, 120}, {180, 150, 230}, {90, 90, 90}};
    // The second modulo keeps negative hues in the table: -1 gives -1 + 6 = 5, and 7 gives 1.
    const unsigned char* bg = bgs[((hue % 6) + 6) % 6];
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    const float cx = w * 0.5f, cy = h * 0.52f, r = std::min(w, h) * 0.36f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Face units: the centre is (0, 0), y grows downwards and 1 is the radius, so the
            // features scale with the image. At 512x512 the radius is about 184 pixels.
            const float dx = (x - cx) / r, dy = (y - cy) / r;
            unsigned char c[3] = {bg[0], bg[1], bg[2]};
            auto set = [&](int R, int G, int B) { c[0] = R; c[1] = G; c[2] = B; };
            const float d2 = dx * dx * 1.15f + dy * dy;
            if (d2 < 1.45f && dy < -0.1f) set(60, 38, 28);  // hair behind
            if (d2 < 1.0f) {
                set(246, 208, 176);
                const float cheek = (std::abs(dx) - 0.55f) * (std::abs(dx) - 0.55f) + (dy - 0.25f) * (dy - 0.25f);
                if (cheek < 0.02f) set(245, 170, 165);
                // Taking the absolute value of dx mirrors one eye onto both sides.
                const float ex = std::abs(dx) - 0.36f, ey = dy + 0.08f;
                if (ex * ex + ey * ey * 0.6f < 0.012f) set(35, 25, 25);
                if (ex * ex + (ey + 0.03f) * (ey + 0.03f) < 0.0015f) set(255, 255, 255);
                // The smile is a ring of radius 0.42 around (0, 0.12), cut to its lower arc by dy
                // > 0.3; its lowest point is near dy = 0.54.
                const float mr = std::sqrt(dx * dx + (dy - 0.12f) * (dy - 0.12f));
                if (dy > 0.3f && std::abs(mr - 0.42f) < 0.045f) set(200, 70, 90);
                if (dy < -0.55f + 0.15f * std::sin(dx * 6)) set(60, 38, 28);  // fringe
            }
            unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c[0]; p[1] = c[1]; p[2] = c[2]; p[3] = 255;
        }
    std::vector<unsigned char> bytes;
    const bool jpeg = out.size() > 4 && (out.ends_with(".jpg") || out.ends_with(".jpeg"));
    if (jpeg) {
        tjhandle tj = tjInitCompress();
        unsigned char* buf = nullptr;
        unsigned long size = 0;
        // Pitch 0 means tightly packed rows. The null buf makes the library allocate the output,
        // hence the copy before tjFree.
        tjCompress2(tj, rgba.data(), w, 0, h, TJPF_RGBA, &buf, &size, TJSAMP_420, 92, 0);
        bytes.assign(buf, buf + size);
        tjFree(buf);
        tjDestroy(tj);
    } else {
        bytes = kemora::ImageCodec::EncodePng(rgba, w, h);
    }
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, as writing to an unopened stream leaves it failed.
    if (!f) {
        std::fprintf(stderr, "make_face: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s %dx%d\n", out.c_str(), w, h);
    return 0;
}
