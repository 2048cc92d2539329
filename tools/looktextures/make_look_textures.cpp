// Draws the eight pictures the built-in looks are textured with, as 320 x 240 JPEG files: brick,
// cloud, storm, light, stucco, wood, marble and paint. Everything comes from a fixed hash, so the
// files are the same on every build.
//   make-look-textures <output folder>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// libjpeg's header needs FILE and size_t first.
#include <jpeglib.h>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr double kPi = 3.14159265358979323846;

struct Colour {
    double r, g, b;
};

// Clamping t lets callers overshoot: Light reaches 1.15 at the centre of the picture and simply
// gets the second colour.
Colour Mix(const Colour& a, const Colour& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Unsigned arithmetic wraps, so large products are well defined. The shifts fold high bits into
// the low ones, which Random uses.
uint32_t Hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// The low 24 bits over their largest value, giving 0 to 1 with both ends possible.
double Random(int x, int y, int seed) { return (Hash(x, y, seed) & 0xFFFFFF) / double(0xFFFFFF); }

// Smooth value noise with a period, so that the pictures tile.
double Noise(double x, double y, int seed, int period) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // The remainder of a negative number is negative in C++, hence the second step: with period 8,
    // -1 becomes -1, then 7, then 7.
    auto at = [&](int i, int j) {
        return Random(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    // This curve is flat at 0 and 1, so neighbouring cells meet without a crease; 0.25 becomes
    // about 0.156.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Octaves of noise, 0 to 1.
double Fractal(double x, double y, int seed, int octaves) {
    double sum = 0, amplitude = 0.5, total = 0;
    int period = 8;
    for (int o = 0; o < octaves; o++) {
        // Both axes are divided by the width, which keeps the cells square: 40 pixels in the first
        // octave, 20 in the next. Each octave has its own seed.
        sum += amplitude * Noise(x * period / kWidth, y * period / kWidth, seed + o, period);
        total += amplitude;
        amplitude *= 0.5;
        period *= 2;
    }
    return sum / total;
}

// Bricks repeat every 80 by 30 pixels, with 4 of mortar at the left and top, and odd rows shift by
// 40. Pixel (50, 35) is in row 1, column 1, 10 across and 5 down, so it is brick.
Colour Brick(int x, int y) {
    const int row = y / 30;
    const int offset = (row % 2) * 40;
    const int column = (x + offset) / 80;
    const bool mortar = y % 30 < 4 || (x + offset) % 80 < 4;
    const double grain = Fractal(x, y, 11, 5);
    if (mortar)
        return Mix({180, 172, 160}, {140, 132, 120}, grain);
    // Hashed from the brick's cell, not the pixel, so a whole brick shares one tone.
    const double tone = Random(column, row, 12);
    return Mix(Mix({150, 52, 36}, {186, 84, 52}, tone), {90, 30, 20}, grain * 0.6);
}

Colour Cloud(int x, int y) {
    const double n = Fractal(x, y, 21, 6);
    const Colour sky = Mix({70, 120, 205}, {120, 170, 235}, double(y) / kHeight);
    // Noise below 0.38 leaves plain sky, and from about 0.83 it is full cloud.
    return Mix(sky, {252, 252, 255}, std::pow(std::clamp((n - 0.38) * 2.2, 0.0, 1.0), 1.3));
}

Colour Storm(int x, int y) {
    const double n = Fractal(x, y, 31, 6);
    // The noise shifts the phase by up to 6 radians, which bends the slanted bands.
    const double streak = 0.5 + 0.5 * std::sin((x + y * 0.3) * 0.05 + n * 6);
    return Mix(Mix({28, 32, 48}, {92, 100, 120}, n), {150, 160, 180}, streak * 0.25);
}

Colour Light(int x, int y) {
    const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
    const double r = std::hypot(dx, dy) / (kWidth / 2.0);
    // A whole number of rays closes without a seam where atan2 jumps from pi to -pi.
    const double rays = 0.5 + 0.5 * std::cos(std::atan2(dy, dx) * 12);
    const double glow = std::exp(-r * 2.4) + rays * 0.15 * (1 - std::min(r, 1.0));
    return Mix({255, 178, 60}, {255, 252, 225}, glow);
}

Colour Stucco(int x, int y) {
    const double n = Fractal(x, y, 41, 7);
    // Halving the coordinates makes bumps of 2 by 2 pixels, on roughly 8 percent of the blocks.
    const double bump = Random(x / 2, y / 2, 42) > 0.92 ? 0.12 : 0.0;
    return Mix({198, 182, 150}, {236, 224, 198}, n + bump);
}

Colour Wood(int x, int y) {
    // The rings centre 140 pixels left of the picture, and tripling dy draws them out along x.
    const double dx = x + 140, dy = (y - kHeight / 2.0) * 3.0;
    const double rings = std::hypot(dx, dy) * 0.09 + Fractal(x, y, 51, 4) * 6;
    const double t = 0.5 + 0.5 * std::sin(rings);
    const double grain = Fractal(x * 4, y / 2, 52, 3);
    return Mix(Mix({112, 66, 30}, {176, 118, 62}, t), {80, 44, 18}, grain * 0.3);
}

Colour Marble(int x, int y) {
    const double turbulence = Fractal(x, y, 61, 6);
    // The sine's zero crossings are the dark veins. The small power keeps them thin: 0.5 already
    // becomes about 0.78.
    const double vein = std::abs(std::sin(x * 0.03 + y * 0.015 + turbulence * 9));
    return Mix({92, 96, 104}, {238, 238, 236}, std::pow(vein, 0.35));
}

Colour Paint(int x, int y) {
    const double a = Fractal(x, y, 71, 4), b = Fractal(x, y, 72, 4);
    // The sum runs from 180 to 540 and wraps at 360.
    const double hue = std::fmod(a * 300 + b * 60 + 180, 360);
    // A full hue wheel at high saturation, in strokes.
    const double c = 0.7, h = hue / 60, xx = c * (1 - std::abs(std::fmod(h, 2) - 1));
    double r = 0, g = 0, bl = 0;
    if (h < 1) r = c, g = xx; else if (h < 2) r = xx, g = c; else if (h < 3) g = c, bl = xx;
    else if (h < 4) g = xx, bl = c; else if (h < 5) r = xx, bl = c; else r = c, bl = xx;
    const double m = 0.1 + 0.1 * Fractal(x * 3, y, 73, 3);
    return {(r + m) * 255, (g + m) * 255, (bl + m) * 255};
}

bool Write(const std::string& path, Colour (*draw)(int, int)) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be set before jpeg_create_compress, which may already report through
    // it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set first, and would overwrite a quality chosen earlier.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 88, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(kWidth * 3);
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) {
            const Colour c = draw(x, y);
            row[3 * x] = static_cast<JSAMPLE>(std::clamp(c.r, 0.0, 255.0));
            row[3 * x + 1] = static_cast<JSAMPLE>(std::clamp(c.g, 0.0, 255.0));
            row[3 * x + 2] = static_cast<JSAMPLE>(std::clamp(c.b, 0.0, 255.0));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Closing flushes what is still buffered, so a full disk can first show here.
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-look-textures <output folder>\n");
        return 2;
    }
    const struct {
        const char* name;
        Colour (*draw)(int, int);
    } pictures[] = {{"brick", Brick}, {"cloud", Cloud},   {"storm", Storm},   {"light", Light},
                    {"stucco", Stucco}, {"wood", Wood}, {"marble", Marble}, {"paint", Paint}};
    for (const auto& p : pictures) {
        const std::string path = std::string(argv[1]) + "/" + p.name + ".jpg";
        if (!Write(path, p.draw)) {
            std::fprintf(stderr, "make-look-textures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
