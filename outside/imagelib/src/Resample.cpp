// Pictures delivered at a load size: resampled with a tent over the source, as wide as one output
// pixel when shrinking (so every source pixel counts) and one source pixel when enlarging
// (bilinear), pixel centres lined up; and pictures converted to 24 bits.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Picture.h"

namespace imagelib {

namespace {

struct AxisWeights {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;  // count[i] weights for output i, one after another
};

AxisWeights Weights(int from, int to) {
    AxisWeights a;
    const double scale = double(from) / to, radius = std::max(1.0, scale);
    for (int i = 0; i < to; i++) {
        const double centre = (i + 0.5) * scale - 0.5;
        const int lo = static_cast<int>(std::ceil(centre - radius)), hi = static_cast<int>(std::floor(centre + radius));
        // Only source pixels inside the picture count, their weights scaled to add up to one.
        const int first = std::max(lo, 0), last = std::min(hi, from - 1);
        std::vector<double> held;
        double sum = 0;
        for (int j = first; j <= last; j++)
            sum += held.emplace_back(std::max(0.0, 1.0 - std::fabs(j - centre) / radius));
        a.first.push_back(first);
        a.count.push_back(last - first + 1);
        for (double w : held)
            a.weights.push_back(static_cast<float>(w / sum));
    }
    return a;
}

// The picture as rows of red, green, blue from the top.
std::vector<uint8_t> RgbRows(const Picture& p) {
    std::vector<uint8_t> rgb(size_t(p.Width()) * size_t(p.Height()) * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < p.Height(); y++)
        for (int x = 0; x < p.Width(); x++, out += 3)
            p.Rgb(x, y, out);
    return rgb;
}

}  // namespace

bool ConvertTo24(const Picture& in, Picture& out, int where) {
    try {
        Picture made;
        if (!MakePicture(made, in.Width(), in.Height(), 24, 0)) {
            PushError(kNoMemory, where, "out of memory");
            return false;
        }
        for (int y = 0; y < in.Height(); y++) {
            uint8_t* row = made.Row(y);
            for (int x = 0; x < in.Width(); x++) {
                uint8_t rgb[3];
                in.Rgb(x, y, rgb);
                row[3 * x] = rgb[2];
                row[3 * x + 1] = rgb[1];
                row[3 * x + 2] = rgb[0];
            }
        }
        out = std::move(made);
        return true;
    } catch (const std::bad_alloc&) {
        PushError(kNoMemory, where, "out of memory");
        return false;
    }
}

bool Resample(const Picture& in, int width, int height, Picture& out, int where) {
    try {
        Picture made;
        if (!MakePicture(made, width, height, 24, 0)) {
            PushError(kNoMemory, where, "out of memory");
            return false;
        }
        const int sw = in.Width();
        const std::vector<uint8_t> src = RgbRows(in);
        const AxisWeights across = Weights(sw, width), down = Weights(in.Height(), height);
        std::vector<float> row(size_t(sw) * 3);
        size_t atDown = 0;
        for (int y = 0; y < height; y++) {
            std::fill(row.begin(), row.end(), 0.0f);
            for (int k = 0; k < down.count[size_t(y)]; k++) {
                const float w = down.weights[atDown++];
                const uint8_t* line = src.data() + size_t(down.first[size_t(y)] + k) * size_t(sw) * 3;
                for (size_t i = 0; i < row.size(); i++)
                    row[i] += w * line[i];
            }
            uint8_t* target = made.Row(y);
            size_t atAcross = 0;
            for (int x = 0; x < width; x++) {
                float sum[3] = {0, 0, 0};
                for (int k = 0; k < across.count[size_t(x)]; k++) {
                    const float w = across.weights[atAcross++];
                    const float* px = row.data() + size_t(across.first[size_t(x)] + k) * 3;
                    for (int c = 0; c < 3; c++)
                        sum[c] += w * px[c];
                }
                for (int c = 0; c < 3; c++)
                    target[3 * x + 2 - c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
            }
        }
        out = std::move(made);
        return true;
    } catch (const std::bad_alloc&) {
        PushError(kNoMemory, where, "out of memory");
        return false;
    }
}

}  // namespace imagelib
