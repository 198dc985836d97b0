// Lays screenshots side by side in rows into one PNG, each shrunk to a cell of the given width
// (box-filtered), so a set of shots can be looked at and kept in the docs at once.
//   contact_sheet OUT.png CELL_WIDTH COLUMNS IN1.png IN2.png ...
// A picture that cannot be read leaves its cell dark and is named on stderr; the exit status is
// then 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/PngWriter.h"

using kemora::ReadPngRgba;
using kemora::WritePngRgba;

namespace {

struct Picture {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
};

// The picture shrunk to `cw` wide (its aspect kept), each output pixel the mean of the source
// pixels it covers.
Picture Shrink(const Picture& in, int cw) {
    Picture out;
    out.w = cw;
    out.h = std::max(1, static_cast<int>(static_cast<long>(in.h) * cw / std::max(1, in.w)));
    out.rgba.assign(static_cast<size_t>(out.w) * out.h * 4, 0);
    for (int y = 0; y < out.h; ++y) {
        const int y0 = y * in.h / out.h, y1 = std::max(y0 + 1, (y + 1) * in.h / out.h);
        for (int x = 0; x < out.w; ++x) {
            const int x0 = x * in.w / out.w, x1 = std::max(x0 + 1, (x + 1) * in.w / out.w);
            unsigned long sum[4] = {0, 0, 0, 0}, n = 0;
            for (int sy = y0; sy < y1 && sy < in.h; ++sy)
                for (int sx = x0; sx < x1 && sx < in.w; ++sx, ++n)
                    for (int c = 0; c < 4; ++c) sum[c] += in.rgba[(static_cast<size_t>(sy) * in.w + sx) * 4 + c];
            for (int c = 0; c < 4; ++c)
                out.rgba[(static_cast<size_t>(y) * out.w + x) * 4 + c] = static_cast<std::uint8_t>(n ? sum[c] / n : 0);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: contact_sheet OUT.png CELL_WIDTH COLUMNS IN.png...\n");
        return 2;
    }
    const int cell = std::atoi(argv[2]), cols = std::atoi(argv[3]);
    if (cell < 16 || cell > 4096 || cols < 1 || cols > 64) {
        std::fprintf(stderr, "contact_sheet: the cell width must be 16..4096 and the columns 1..64\n");
        return 2;
    }
    constexpr int kGap = 6;
    std::vector<Picture> cells;
    int status = 0;
    for (int i = 4; i < argc; ++i) {
        Picture p;
        if (!ReadPngRgba(argv[i], p.rgba, p.w, p.h) || p.w <= 0 || p.h <= 0) {
            std::fprintf(stderr, "contact_sheet: cannot read %s\n", argv[i]);
            status = 1;
            p = Picture{std::vector<std::uint8_t>(static_cast<size_t>(16) * 9 * 4, 0), 16, 9};
        }
        cells.push_back(Shrink(p, cell));
    }
    const int rows = (static_cast<int>(cells.size()) + cols - 1) / cols;
    std::vector<int> rowH(rows, 0);
    for (size_t i = 0; i < cells.size(); ++i) rowH[i / cols] = std::max(rowH[i / cols], cells[i].h);
    int height = kGap;
    for (int h : rowH) height += h + kGap;
    const int width = kGap + cols * (cell + kGap);
    std::vector<std::uint8_t> sheet(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < sheet.size(); i += 4) sheet[i] = 28, sheet[i + 1] = 20, sheet[i + 2] = 30, sheet[i + 3] = 255;
    int top = kGap;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const size_t i = static_cast<size_t>(r) * cols + c;
            if (i >= cells.size()) break;
            const Picture& p = cells[i];
            const int left = kGap + c * (cell + kGap);
            for (int y = 0; y < p.h; ++y)
                std::copy_n(&p.rgba[static_cast<size_t>(y) * p.w * 4], static_cast<size_t>(p.w) * 4,
                            &sheet[(static_cast<size_t>(top + y) * width + left) * 4]);
        }
        top += rowH[r] + kGap;
    }
    if (!WritePngRgba(argv[1], width, height, sheet.data())) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return status;
}
