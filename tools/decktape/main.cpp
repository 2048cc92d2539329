// decktape: what a simulated deck recorded on a tape of the machine root's tapes folder.
//   decktape [--root <machine root>] list <tape>
//   decktape [--root <machine root>] png <tape> <position> <file.png> [height]
//   decktape [--root <machine root>] avi <tape> <first> <last> <file.avi> [height] [fps]
// Height is 480 (NTSC) or 572 (PAL), fps 30 or 25; without them, the height is the one the
// (first) frame was recorded in, and the fps follows the height.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devices/TapeExport.h"
#include "plat/Root.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: decktape [--root <machine root>] list <tape>\n"
                 "       decktape [--root <machine root>] png <tape> <position> <file.png> [height]\n"
                 "       decktape [--root <machine root>] avi <tape> <first> <last> <file.avi> [height] [fps]\n");
    return 2;
}

bool Number(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < -0x7FFFFFFF || v > 0x7FFFFFFF)
        return false;
    *out = int(v);
    return true;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(rgb.data() + size_t(y) * size_t(width) * 3);
    bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string root = plat::MachineRoot();
    if (args.size() >= 2 && args[0] == "--root") {
        root = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 2)
        return Usage();
    const std::string folder = root + "/tapes";
    std::map<std::string, std::shared_ptr<devices::Tape>> loaded;
    devices::TapeFinder finder = [&](const std::string& name) -> std::shared_ptr<devices::Tape> {
        if (name.empty() || name.find('/') != std::string::npos)
            return nullptr;
        auto it = loaded.find(name);
        if (it != loaded.end())
            return it->second;
        return loaded[name] = devices::Tape::Load(folder, name, nullptr);
    };
    std::string error;
    std::shared_ptr<devices::Tape> tape = devices::Tape::Load(folder, args[1], &error);
    if (!tape) {
        std::fprintf(stderr, "decktape: %s\n", error.c_str());
        return 1;
    }
    loaded[args[1]] = tape;
    const std::string& command = args[0];
    if (command == "list" && args.size() == 2) {
        const auto segments = devices::ListSegments(*tape, finder);
        if (segments.empty())
            std::printf("nothing recorded on %s\n", args[1].c_str());
        for (const devices::TapeSegment& s : segments)
            std::printf("%s\n", devices::DescribeSegment(s).c_str());
        return 0;
    }
    int height = 0;
    if (command == "png" && (args.size() == 4 || args.size() == 5)) {
        int position = 0;
        if (!Number(args[2].c_str(), &position) || (args.size() == 5 && !Number(args[4].c_str(), &height)))
            return Usage();
        if (height == 0)
            height = tape->PictureLines(position);
        const auto rgb = devices::FrameToRgb(*tape, position, height, finder);
        if (!WritePng(args[3], rgb, devices::Tape::kWidth, int(rgb.size() / (3 * devices::Tape::kWidth)))) {
            std::fprintf(stderr, "decktape: cannot write %s\n", args[3].c_str());
            return 1;
        }
        return 0;
    }
    if (command == "avi" && args.size() >= 5 && args.size() <= 7) {
        int first = 0, last = 0, fps = 0;
        if (!Number(args[2].c_str(), &first) || !Number(args[3].c_str(), &last) ||
            (args.size() >= 6 && !Number(args[5].c_str(), &height)) ||
            (args.size() == 7 && !Number(args[6].c_str(), &fps)))
            return Usage();
        if (height == 0)
            height = tape->PictureLines(first);
        if (fps == 0)
            fps = height == 480 ? 30 : 25;
        if (!devices::ExportAvi(*tape, first, last, height, fps, args[4], finder, &error)) {
            std::fprintf(stderr, "decktape: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    return Usage();
}
