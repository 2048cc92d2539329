// The memories: block transfers, the input lines stored by a grab and the sampled thumbnails.
#include "devices/Box.h"

#include <algorithm>
#include <cstring>

#include "BoxParts.h"
#include "plat/Clock.h"

namespace devices {

using namespace box_parts;

void Box::StartTransfer(Transfer kind, int planeCode) {
    Tap();
    if (kind == Transfer::Write && memory_ == Memory::FieldList)
        playing_ = false;  // a list being rewritten is not played
    transfer_ = kind;
    plane_ = planeCode >> 4;
    position_ = 0;
    events_ = 0;
    nibbleShown_ = false;
    drivingData_ = false;
}

uint8_t* Box::Plane(size_t* size) {
    if (memory_ == Memory::Frame) {
        *size = kFramePlaneSize;
        return frame_[plane_].data();
    }
    *size = kFieldListPlaneSize;
    return fieldList_[plane_].data();
}

void Box::BlockWrite(uint8_t value) {
    size_t size = 0;
    uint8_t* p = Plane(&size);
    if (position_ < size)
        p[position_] = value;
    ++position_;
    ++blockBytes_;
}

uint8_t Box::NextReadByte() {
    size_t size = 0;
    uint8_t* p = Plane(&size);
    uint8_t v = position_ < size ? p[position_] : 0xFF;
    ++position_;
    ++blockBytes_;
    // The handshake as the box sees it: strobe style, nibbles, and data writes during the read.
    unsigned mode = (edge_ ? 1u : 0u) | (transfer_ == Transfer::ReadNibbles ? 2u : 0u) |
                    (dataWritesWhileInput_ ? 4u : 0u);
    if (faults_.corruptReads || ((faults_.failingHandshakes >> mode) & 1u))
        v ^= 0x5A;
    return v;
}

void Box::InputLine(uint64_t frame, int line, int width) {
    if (input_)
        input_(frame, line, width, lineLuma_.data(), lineChroma_.data());
    else
        TestPicture(frame, line, width, lineLuma_.data(), lineChroma_.data());
}

// A stored line crosses memory rows of 512 bytes; the first byte of every row it runs into is not
// shown, so the box puts a 0 there and goes on after it.
void Box::StoreLine(size_t address, int width) {
    size_t out = address;
    size_t p = 0;
    const size_t pixels = width > 0 ? static_cast<size_t>(width) : 0;
    while (p < pixels && out < kFramePlaneSize) {
        if (p > 0 && out % kRowBytes == 0) {
            frame_[0][out] = 0;
            frame_[1][out] = 0;
            if (++out >= kFramePlaneSize)
                break;
        }
        // The pixels up to the next row, the line's end or the memory's end.
        const size_t n = std::min({kRowBytes - out % kRowBytes, pixels - p, kFramePlaneSize - out});
        std::memcpy(&frame_[0][out], &lineLuma_[p], n);
        std::memcpy(&frame_[1][out], &lineChroma_[p], n);
        out += n;
        p += n;
    }
}

// The grab stores each input line where the loaded list's first two fields show it, so that a
// grab and the still list that shows it always agree. A memory line that two output lines share
// (line doubling, thumbnails) keeps the first line that reached it.
void Box::StoreGrab(bool thumbnail) {
    const uint64_t frame = FrameNow();
    grabbedFrame_ = frame;
    ++grabs_;
    const int width = thumbnail ? 180 : 720;
    std::vector<bool> written(2 * kFrameRows, false);
    size_t field = 0;
    for (int parity = 0; parity < 2; ++parity) {
        size_t w = field;
        while (w < kFieldListPlaneSize && !(FieldListWord(w) & kEndMark))
            ++w;
        w += 2;  // the marked shell word and the dummy after it
        for (int n = 0; w < kFieldListPlaneSize; ++n, ++w) {
            const uint32_t word = FieldListWord(w);
            const uint32_t line = word & ~kEndMark;
            if (line != 0 && line != 0x401000) {
                const size_t row = (line >> 12) & 0x3FF, bank = (line >> 22) & 1;
                if (!written[row * 2 + bank]) {
                    written[row * 2 + bank] = true;
                    const int output = parity + 2 * n;
                    if (thumbnail) {
                        InputLine(frame, 4 * (output / 4), 720);
                        for (int x = 0; x < 180; ++x) {
                            lineLuma_[size_t(x)] = lineLuma_[size_t(4 * x)];
                            lineChroma_[size_t(x)] = lineChroma_[size_t(4 * (x & ~1) + (x & 1))];
                        }
                    } else {
                        InputLine(frame, output, 720);
                    }
                    StoreLine(row * kRowBytes + bank * 256, width);
                }
            }
            if (word & kEndMark) {
                ++w;
                break;
            }
        }
        if (w >= kFieldListPlaneSize)
            break;
        field = FieldListWord(w) & 0xFFFF;  // the first link
    }
}

// The sampling image keeps its thumbnail as plain lines of 180 bytes from the start of memory.
void Box::StoreSamplingThumbnail() {
    const uint64_t frame = FrameNow();
    grabbedFrame_ = frame;
    ++grabs_;
    const int lines = FrameHeight() / 4;
    for (int l = 0; l < lines; ++l) {
        InputLine(frame, 4 * l, 720);
        for (int x = 0; x < 180; ++x) {
            frame_[0][size_t(l) * 180 + size_t(x)] = lineLuma_[size_t(4 * x)];
            frame_[1][size_t(l) * 180 + size_t(x)] = lineChroma_[size_t(4 * (x & ~1) + (x & 1))];
        }
    }
}

// The sampling image samples the output on a coarse grid: five columns of every second line.
void Box::StoreSamples() {
    if (!IsSamplingImage(image_))
        return;
    CatchUp();
    ++sampleGrabs_;
    int columns[kSamplesPerLine];
    for (int k = 0; k < kSamplesPerLine; ++k)
        columns[k] = SampleColumn(k);
    uint8_t chroma[kSamplesPerLine];
    const int lines = FrameHeight() / 2;
    // A grab takes the field the sampler holds, the last that went by: whether a detector's grabs
    // fall in first or in second fields, the one made on a field pulse takes that pulse's frame.
    const uint64_t field = FieldNow();
    const uint64_t frame = field ? (field - 1) / 2 : 0;
    for (int l = 0; l < lines; ++l)
        MixPixels(frame, 2 * l, columns, kSamplesPerLine, &frame_[0][size_t(l) * kSamplesPerLine], chroma,
                  CurrentView());
}

}  // namespace devices
