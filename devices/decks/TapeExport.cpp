/*
 * Sorts a tape's recorded frames into runs of stills, copies and pictures, and turns frames into
 * RGB or an uncompressed AVI file. The listing compares frame records first and renders just the
 * two ends of each run, to read their frame codes. Pixels come from Tape::Render as a luminance
 * plane followed by a chroma plane; FrameToRgb converts them line by line, and ExportAvi calls it
 * for each frame in turn. The finder is handed through to every render.
 */
#include "devices/TapeExport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace devices {
namespace {

uint8_t Clip(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// One line of the box's 4:2:2 format as RGB (ITU-R 601, studio range).
void LineToRgb(const uint8_t* luma, const uint8_t* chroma, uint8_t* rgb) {
    for (int x = 0; x < Tape::kWidth; ++x) {
        // Two neighbouring pixels share one Cb, Cr pair, stored at the even column: x = 6 and x =
        // 7 both read chroma[6] and chroma[7].
        const int pair = x & ~1;
        const int y = 298 * (luma[x] - 16);
        const int cb = chroma[pair] - 128, cr = chroma[pair + 1] - 128;
        // The factors are scaled by 256, so adding 128 before the shift rounds to nearest. Luma
        // 235 with neutral chroma gives 298 * 219 = 65262, then 65390 >> 8 = 255. Strong colours
        // can leave 0..255, hence the clip.
        rgb[3 * x] = Clip((y + 409 * cr + 128) >> 8);
        rgb[3 * x + 1] = Clip((y - 100 * cb - 208 * cr + 128) >> 8);
        rgb[3 * x + 2] = Clip((y + 516 * cb + 128) >> 8);
    }
}

// planes is scratch space of at least 2 * Tape::kPlane bytes and is overwritten by each call. The
// code is looked for in the luminance line that a 480-line frame uses.
std::optional<FrameCode> CodeOf(Tape& tape, int position, const TapeFinder& finder, std::vector<uint8_t>& planes) {
    tape.Render(position, planes.data(), planes.data() + Tape::kPlane, finder);
    return ReadFrameCode(planes.data() + size_t(FrameCodeLine(480)) * Tape::kWidth, Tape::kWidth);
}

// Writes the low byte first whatever the host's byte order, as RIFF files require.
void Put32(std::ofstream& out, uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
}
void Put16(std::ofstream& out, uint16_t v) {
    const char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
}
void PutTag(std::ofstream& out, const char* tag) { out.write(tag, 4); }

}  // namespace

std::vector<TapeSegment> ListSegments(Tape& tape, const TapeFinder& finder) {
    using Kind = TapeSegment::Kind;
    std::vector<TapeSegment> segments;
    uint32_t lastBlock = 0;
    int lastLines = 0;
    Tape::Base lastBase;
    for (int position : tape.RecordedPositions()) {
        Tape::Base base;
        int lines = 0;
        uint32_t block = 0;
        tape.RecordedFrame(position, &base, &lines, &block);
        TapeSegment* s = segments.empty() ? nullptr : &segments.back();
        const bool follows = s && position == s->last + 1;
        // A frame counts as a copy when it has no lines of its own but names a base tape.
        const bool copy = lines == 0 && !base.tape.empty();
        // Needs the same base and the same block as the neighbouring position just before; a gap
        // in positions always starts a new segment.
        if (follows && base == lastBase && block == lastBlock) {
            // The frame before it again: a still.
            if (s->kind == Kind::Still || s->first == s->last) {
                s->kind = Kind::Still;
                s->last = position;
            } else {
                // The repeated frame was already counted in the running segment, so it moves to
                // the still: a picture run 10..14 followed by a repeat at 15 becomes 10..13 and a
                // still 14..15. The old segment is shortened before push_back, which may move the
                // elements and leave s dangling.
                --s->last;
                segments.push_back({Kind::Still, position - 1, position, lastBase.tape, lastBase.position, lastLines});
            }
        } else if (follows && copy && s->kind == Kind::Copy && base.tape == s->baseTape &&
                   base.position == s->baseFirst + (position - s->first)) {
            // The base must advance in step: a copy starting at 100 from base position 500 takes
            // position 103 only if its base position is 503.
            s->last = position;
        } else if (follows && !copy && s->kind == Kind::Picture) {
            // A picture run grows even when the line count or base changes, so its stored lines
            // and base describe its first frame.
            s->last = position;
        } else {
            segments.push_back({copy ? Kind::Copy : Kind::Picture, position, position, base.tape, base.position, lines});
        }
        lastBlock = block;
        lastLines = lines;
        lastBase = base;
    }
    // Codes are read once all segments are final, because a still can take the last frame off the
    // segment before it.
    std::vector<uint8_t> planes(2 * Tape::kPlane);
    for (TapeSegment& s : segments) {
        s.firstCode = CodeOf(tape, s.first, finder, planes);
        s.lastCode = CodeOf(tape, s.last, finder, planes);
    }
    return segments;
}

std::string DescribeSegment(const TapeSegment& s) {
    char text[256];
    const char* kind = s.kind == TapeSegment::Kind::Copy ? "copy" : s.kind == TapeSegment::Kind::Still ? "still" : "picture";
    int n = std::snprintf(text, sizeof text, "%8d %8d  %-7s", s.first, s.last, kind);
    if (s.kind == TapeSegment::Kind::Copy)
        n += std::snprintf(text + n, sizeof text - size_t(n), " of %s %d", s.baseTape.c_str(), s.baseFirst);
    else
        n += std::snprintf(text + n, sizeof text - size_t(n), " %d lines over %s", s.lines,
                           s.baseTape.empty() ? "black" : s.baseTape.c_str());
    // Codes are printed only when both ends yielded one.
    if (s.firstCode && s.lastCode)
        std::snprintf(text + n, sizeof text - size_t(n), "  codes %d:%d..%d:%d", s.firstCode->tape, s.firstCode->frame,
                      s.lastCode->tape, s.lastCode->frame);
    return text;
}

std::vector<uint8_t> FrameToRgb(Tape& tape, int position, int height, const TapeFinder& finder) {
    height = std::clamp(height, 1, Tape::kLines);
    std::vector<uint8_t> planes(2 * Tape::kPlane);
    tape.Render(position, planes.data(), planes.data() + Tape::kPlane, finder);
    std::vector<uint8_t> rgb(size_t(Tape::kWidth) * 3 * size_t(height));
    for (int y = 0; y < height; ++y)
        LineToRgb(planes.data() + size_t(y) * Tape::kWidth, planes.data() + Tape::kPlane + size_t(y) * Tape::kWidth,
                  rgb.data() + size_t(y) * Tape::kWidth * 3);
    return rgb;
}

bool ExportAvi(Tape& tape, int first, int last, int height, int fps, const std::string& path, const TapeFinder& finder,
               std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // The difference is one less than the frame count, so 99999 is the largest allowed.
    if (last < first || last - first >= 100000)
        return fail("the range must hold 1 to 100000 frames");
    if (fps <= 0 || fps > 60)
        return fail("frames per second must be 1 to 60");
    // FrameToRgb clamps too, but the sizes below must already use the height it will deliver.
    height = std::clamp(height, 1, Tape::kLines);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return fail("cannot write " + path);
    const uint32_t frames = uint32_t(last - first + 1);
    // Bitmap rows must fill whole 4-byte units, so these rows need no padding.
    const uint32_t frameBytes = uint32_t(Tape::kWidth) * 3 * uint32_t(height);  // 720 x 3 is a multiple of 4
    const uint32_t moviSize = 4 + frames * (8 + frameBytes);
    // Headers are written front to back without seeking, so each size must match the bytes put
    // later. Here it is 4 + 64 + 124 = 192; any field added below must be counted here and in the
    // strl size.
    const uint32_t hdrlSize = 4 + (8 + 56) + (8 + 4 + (8 + 56) + (8 + 40));
    const uint32_t riffSize = 4 + (8 + hdrlSize) + (8 + moviSize) + (8 + 16 * frames);

    PutTag(out, "RIFF");
    Put32(out, riffSize);
    PutTag(out, "AVI ");
    PutTag(out, "LIST");
    Put32(out, hdrlSize);
    PutTag(out, "hdrl");
    PutTag(out, "avih");
    Put32(out, 56);
    // Truncated to whole microseconds, 33333 at 30 frames per second; the stream header's rate
    // over scale holds the exact rate.
    Put32(out, uint32_t(1000000 / fps));  // microseconds per frame
    Put32(out, frameBytes * uint32_t(fps));
    Put32(out, 0);
    Put32(out, 0x10);  // has an index
    Put32(out, frames);
    Put32(out, 0);
    Put32(out, 1);
    Put32(out, frameBytes);
    Put32(out, Tape::kWidth);
    Put32(out, uint32_t(height));
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    PutTag(out, "LIST");
    Put32(out, 4 + (8 + 56) + (8 + 40));
    PutTag(out, "strl");
    PutTag(out, "strh");
    Put32(out, 56);
    PutTag(out, "vids");
    PutTag(out, "DIB ");
    Put32(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 1);                 // scale
    Put32(out, uint32_t(fps));     // rate
    Put32(out, 0);                 // start
    Put32(out, frames);            // length
    Put32(out, frameBytes);
    Put32(out, 0xFFFFFFFF);        // quality
    Put32(out, 0);                 // sample size
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint16_t(Tape::kWidth));
    Put16(out, uint16_t(height));
    PutTag(out, "strf");
    Put32(out, 40);
    Put32(out, 40);
    Put32(out, Tape::kWidth);
    Put32(out, uint32_t(height));  // bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, frameBytes);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    PutTag(out, "LIST");
    Put32(out, moviSize);
    PutTag(out, "movi");
    std::vector<uint8_t> bgr(frameBytes);
    for (int p = first; p <= last; ++p) {
        const std::vector<uint8_t> rgb = FrameToRgb(tape, p, height, finder);
        // A positive bitmap height means the bottom row comes first, so output row 0 takes source
        // row height - 1, and each pixel is swapped from RGB to BGR.
        for (int y = 0; y < height; ++y) {
            const uint8_t* from = rgb.data() + size_t(height - 1 - y) * Tape::kWidth * 3;
            uint8_t* to = bgr.data() + size_t(y) * Tape::kWidth * 3;
            for (int x = 0; x < Tape::kWidth; ++x) {
                to[3 * x] = from[3 * x + 2];
                to[3 * x + 1] = from[3 * x + 1];
                to[3 * x + 2] = from[3 * x];
            }
        }
        PutTag(out, "00db");
        Put32(out, frameBytes);
        out.write(reinterpret_cast<const char*>(bgr.data()), frameBytes);
    }
    PutTag(out, "idx1");
    Put32(out, 16 * frames);
    for (uint32_t i = 0; i < frames; ++i) {
        PutTag(out, "00db");
        Put32(out, 0x10);  // key frame
        // Offsets count from the movi tag, so the first frame's chunk is at 4 and each next one
        // lies a chunk header plus a frame further on.
        Put32(out, 4 + i * (8 + frameBytes));
        Put32(out, frameBytes);
    }
    // Closing flushes what is still buffered, and stream errors stick, so one test afterwards
    // catches a failure in any earlier write. A partial file stays on disk.
    out.close();
    if (!out)
        return fail("writing " + path + " failed");
    return true;
}

}  // namespace devices
