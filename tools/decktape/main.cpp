// decktape: what a simulated deck recorded on a tape of the machine root's tapes folder.
//   decktape list <tape>
//   decktape png <tape> <position> <file.png> [height]
//   decktape avi <tape> <first> <last> <file.avi> [height] [fps]
// `--root <machine root>` may stand before, after or between them. Height is 480 (NTSC) or 572
// (PAL), fps 30 or 25; without them, the height is the one the (first) frame was recorded in, and
// the fps follows the height.
#include <png.h>

#include <cctype>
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
                 "       decktape [--root <machine root>] avi <tape> <first> <last> <file.avi> [height] [fps]\n"
                 "--root may also follow the command or any of its arguments.\n");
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
    // The option first, wherever it stands: what is left is the command and its arguments. A word
    // that begins with '-' and is no number is an option, and --root is the only one.
    std::string root;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--root") {
            if (i + 1 >= argc || !*argv[i + 1])
                return Usage();
            root = argv[++i];
        } else if (word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]))) {
            return Usage();
        } else {
            args.push_back(word);
        }
    }
    // The whole command line is checked before the tape is looked for.
    const size_t count = args.size();
    const std::string command = count ? args[0] : std::string();
    int position = 0, first = 0, last = 0, height = 0, fps = 0;
    if (command == "list") {
        if (count != 2)
            return Usage();
    } else if (command == "png") {
        if ((count != 4 && count != 5) || !Number(args[2].c_str(), &position) ||
            (count == 5 && !Number(args[4].c_str(), &height)))
            return Usage();
    } else if (command == "avi") {
        if (count < 5 || count > 7 || !Number(args[2].c_str(), &first) || !Number(args[3].c_str(), &last) ||
            (count >= 6 && !Number(args[5].c_str(), &height)) || (count == 7 && !Number(args[6].c_str(), &fps)))
            return Usage();
    } else {
        return Usage();
    }
    if (root.empty())
        root = plat::MachineRoot();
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
    if (command == "list") {
        const auto segments = devices::ListSegments(*tape, finder);
        if (segments.empty())
            std::printf("nothing recorded on %s\n", args[1].c_str());
        for (const devices::TapeSegment& s : segments)
            std::printf("%s\n", devices::DescribeSegment(s).c_str());
        return 0;
    }
    if (command == "png") {
        if (height == 0)
            height = tape->PictureLines(position);
        const auto rgb = devices::FrameToRgb(*tape, position, height, finder);
        if (!WritePng(args[3], rgb, devices::Tape::kWidth, int(rgb.size() / (3 * devices::Tape::kWidth)))) {
            std::fprintf(stderr, "decktape: cannot write %s\n", args[3].c_str());
            return 1;
        }
        return 0;
    }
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
