// Looking at a recorded tape from outside: its recorded frames grouped into segments, a frame as
// an RGB picture, and a run of frames as an uncompressed AVI file that any player opens.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/FrameCode.h"
#include "devices/Tape.h"

namespace devices {

struct TapeSegment {
    enum class Kind {
        Copy,     // frames of another tape, one after the other
        Still,    // one frame held
        Picture,  // frames of their own (titles, effects, stills), each over a base
    };
    Kind kind = Kind::Copy;
    int first = 0, last = 0;  // recorded positions
    std::string baseTape;     // Copy: the tape copied; empty for black
    int baseFirst = 0;        // Copy: its first position
    int lines = 0;            // Picture and Still: lines of their own in the first frame
    std::optional<FrameCode> firstCode, lastCode;  // the codes read from the first and last frame
};

// The recorded frames of a tape in segments, in tape order.
std::vector<TapeSegment> ListSegments(Tape& tape, const TapeFinder& finder);
// One line per segment, for people.
std::string DescribeSegment(const TapeSegment& segment);

// A frame as 24-bit RGB (red, green, blue per pixel, top row first), 720 pixels wide and `height`
// lines high (480 or 572).
std::vector<uint8_t> FrameToRgb(Tape& tape, int position, int height, const TapeFinder& finder);

// Writes positions first..last as an uncompressed 24-bit AVI at `fps` frames per second. False
// with a reason when the file cannot be written.
bool ExportAvi(Tape& tape, int first, int last, int height, int fps, const std::string& path,
               const TapeFinder& finder, std::string* error);

}  // namespace devices
