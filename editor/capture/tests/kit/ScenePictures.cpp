// The scene tests' pictures of the sample tape, in a library of their own so that they are compiled
// optimised while the test programs are not.
#include "../scene_kit.h"

namespace scene_kit {

std::vector<uint8_t> BoxPicture(devices::Tape& tape, int position) {
    const int fullHeight = devices::Tape::kLines;
    std::vector<uint8_t> rgb =
        devices::FrameToRgb(tape, position, fullHeight, [](const std::string&) { return std::shared_ptr<devices::Tape>(); });
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; y++) {
        const int y0 = y * fullHeight / kHeight, y1 = (y + 1) * fullHeight / kHeight;
        for (int x = 0; x < kWidth; x++) {
            const int x0 = x * devices::Tape::kWidth / kWidth, x1 = (x + 1) * devices::Tape::kWidth / kWidth;
            int sum[3] = {}, n = 0;
            for (int yy = y0; yy < y1; yy++)
                for (int xx = x0; xx < x1; xx++, n++)
                    for (int c = 0; c < 3; c++)
                        sum[c] += rgb[(size_t(yy) * devices::Tape::kWidth + xx) * 3 + c];
            uint8_t* p = &out[(size_t(kHeight - 1 - y) * kWidth + x) * 3];
            // Blue, green, red.
            p[0] = uint8_t(sum[2] / n);
            p[1] = uint8_t(sum[1] / n);
            p[2] = uint8_t(sum[0] / n);
        }
    }
    return out;
}

std::vector<std::vector<uint8_t>> Pictures(devices::Tape& tape, const Capture& capture) {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < capture.frames; i++)
        out.push_back(BoxPicture(tape, capture.Position(i)));
    return out;
}

}  // namespace scene_kit
