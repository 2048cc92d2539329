// The simulated box: its construction, the images it recognises and its test picture.
#include "devices/Box.h"

#include <cstring>

#include "BoxParts.h"

namespace devices {

using namespace box_parts;

namespace {

// An image opens with this tag, then four digits and a space; its last four bytes hold the hash of
// everything before them.
constexpr char kImageTag[] = "KAVLO 400 PLACEHOLDER RBF ";

// 32-bit FNV-1a: the XOR comes before the multiply, and the product wraps modulo 2^32. Swapping
// the two steps would give another hash and reject valid images.
uint32_t Fnv1a(const uint8_t* bytes, size_t count) {
    uint32_t h = 0x811C9DC5u;
    for (size_t i = 0; i < count; ++i) {
        h ^= bytes[i];
        h *= 0x01000193u;
    }
    return h;
}

// A ramp that goes up and comes down again, so that the picture has no edges.
int Triangle(uint64_t t, int period) {
    const int half = period / 2;
    const int r = static_cast<int>(t % static_cast<uint64_t>(period));
    // Runs from 0 up to half and back: with period 440, t = 219, 220, 221 gives 219, 220, 219.
    return r < half ? r : period - r;
}

}  // namespace

Box::Box(bool hasEcr, PulseLine pulseLine) : hasEcr_(hasEcr), pulseLine_(pulseLine) {
    for (auto& p : frame_)
        p.assign(kFramePlaneSize, 0);
    for (auto& p : fieldList_)
        p.assign(kFieldListPlaneSize, 0);
    serialImage_.reserve(kImageSize);
    // 720 pixels is the widest line a grab asks for; lines are written through raw pointers, so
    // these must be full size beforehand.
    lineLuma_.resize(720);
    lineChroma_.resize(720);
}

int Box::ImageIdOf(const uint8_t* bytes, size_t count) {
    const size_t tag = sizeof(kImageTag) - 1;
    // The length is checked first, which keeps the tag, digit and hash reads inside the buffer.
    if (count != kImageSize || std::memcmp(bytes, kImageTag, tag) != 0)
        return 0;
    uint32_t stored = 0;
    std::memcpy(&stored, bytes + count - 4, 4);
    if (Fnv1a(bytes, count - 4) != stored)
        return 0;
    int id = 0;
    for (size_t i = tag; i < tag + 4; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return 0;
        id = id * 10 + (bytes[i] - '0');
    }
    // 0 means not recognised, so it can never be a valid id.
    return id >= 5000 && id <= 5006 && bytes[tag + 4] == ' ' ? id : 0;
}

int Box::FrameHeight() const { return image_ == 5001 || image_ == 5003 ? 572 : 480; }

void Box::TestPicture(uint64_t frame, int line, int width, uint8_t* luma, uint8_t* chroma) {
    for (int x = 0; x < width; ++x) {
        // The ramp peaks at 220, so luminance stays within 16..236 and fits a byte; chroma
        // likewise stays within 48..208. The frame term makes the picture move.
        luma[x] = static_cast<uint8_t>(16 + Triangle(static_cast<uint64_t>(x + line) + 6 * frame, 440));
        chroma[x] = (x & 1) ? static_cast<uint8_t>(48 + Triangle(static_cast<uint64_t>(x) + 4 * frame, 320))
                            : static_cast<uint8_t>(48 + Triangle(static_cast<uint64_t>(line) + 2 * frame, 320));
    }
}

// Resets the transfer, display and playback state, but the assignments here leave the contents of
// frame_ and fieldList_ alone.
void Box::Configure(int imageId) {
    Tap();
    image_ = imageId;
    receiving_ = false;
    strokeHigh_ = IsStreamingImage(imageId);
    edge_ = true;  // a fresh configuration clocks on every edge
    transfer_ = Transfer::None;
    packetLength_ = 0;
    displayMode_ = 0;
    busyUntilMs_ = 0;
    busyUnreported_ = false;
    drivingData_ = false;
    nibbleShown_ = false;
    playing_ = false;
}

}  // namespace devices
